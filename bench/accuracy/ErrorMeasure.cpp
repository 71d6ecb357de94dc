/*
 * Scores a mask against its ground truth in one pass over the pixels, skipping those of the
 * unknown band before anything is counted. The two measures share that rule and the reading of a
 * pixel as object, so they judge the same pixels.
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
            if ((r[x] != 0) != (g[x] == 255)) ++wrong;
        }
    }
    // 3 wrong among 200 counted pixels give 1.5. The -1 avoids a division by zero and reads as a
    // failed cut in the benchmark.
    return counted > 0 ? 100.0 * static_cast<double>(wrong) / static_cast<double>(counted) : -1.0;
}

double objectIoU(const cv::Mat& result, const cv::Mat& gt) {
    CV_Assert(result.type() == CV_8UC1 && gt.type() == CV_8UC1 && result.size() == gt.size());
    long long both = 0, either = 0;
    for (int y = 0; y < gt.rows; ++y) {
        const uint8_t* g = gt.ptr<uint8_t>(y);
        const uint8_t* r = result.ptr<uint8_t>(y);
        for (int x = 0; x < gt.cols; ++x) {
            if (g[x] == 128) continue;
            const bool inGt = g[x] == 255, inResult = r[x] != 0;
            both += inGt && inResult;
            either += inGt || inResult;
        }
    }
    return either > 0 ? static_cast<double>(both) / static_cast<double>(either) : 1.0;
}
