/*
 * Compares a mask with its ground truth pixel by pixel: 3 wrong among 200 counted pixels give 1.5.
 */
#include "ErrorMeasure.h"

#include <cassert>
#include <cstdint>

double errorPercent(const cv::Mat& result, const cv::Mat& gt) {
    assert(result.type() == CV_8UC1 && gt.type() == CV_8UC1 && result.size() == gt.size());
    long long counted = 0, wrong = 0;
    for (int y = 0; y < gt.rows; ++y) {
        const uint8_t* g = gt.ptr<uint8_t>(y);
        const uint8_t* r = result.ptr<uint8_t>(y);
        for (int x = 0; x < gt.cols; ++x) {
            if (g[x] == 128) continue;
            ++counted;
            // Both sides are reduced to object or not, so any non-zero result value counts as
            // object.
            if ((r[x] != 0) != (g[x] == 255)) ++wrong;
        }
    }
    return counted > 0 ? 100.0 * static_cast<double>(wrong) / static_cast<double>(counted) : -1.0;
}
