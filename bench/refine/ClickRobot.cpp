/*
 * Picks where the simulated user clicks next: wrong pixels are split by kind into two masks, each
 * mask gets a distance map, and one scan over both maps keeps the deepest pixel.
 */
#include "ClickRobot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/imgproc.hpp>

namespace {

// Depth of every pixel of `wrong` (non-zero) inside its region, the picture's
// edge counting as the region's edge: the mask is framed by one pixel of 0.
cv::Mat depthInside(const cv::Mat& wrong) {
    cv::Mat framed;
    cv::copyMakeBorder(wrong, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat depth;
    cv::distanceTransform(framed, depth, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    // Dropping the frame restores picture coordinates; a wrong pixel on the border keeps depth 1.
    return depth(cv::Rect(1, 1, wrong.cols, wrong.rows)).clone();
}

}  // namespace

Click nextClick(const cv::Mat& result, const cv::Mat& gt) {
    CV_Assert(result.type() == CV_8UC1 && gt.type() == CV_8UC1 && result.size() == gt.size());
    cv::Mat missed(gt.size(), CV_8UC1, cv::Scalar(0)), taken(gt.size(), CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < gt.rows; ++y) {
        const uint8_t* g = gt.ptr<uint8_t>(y);
        const uint8_t* r = result.ptr<uint8_t>(y);
        uint8_t* m = missed.ptr<uint8_t>(y);
        uint8_t* t = taken.ptr<uint8_t>(y);
        for (int x = 0; x < gt.cols; ++x) {
            // A truth of 128 enters neither mask, so it is never clicked and bounds the regions as
            // a correct pixel does.
            m[x] = g[x] == 255 && r[x] == 0 ? 255 : 0;
            t[x] = g[x] == 0 && r[x] != 0 ? 255 : 0;
        }
    }
    Click click;
    float deepest = 0.0f;
    const cv::Mat depths[2] = {depthInside(missed), depthInside(taken)};
    for (int kind = 0; kind < 2; ++kind) {
        for (int y = 0; y < gt.rows; ++y) {
            const float* d = depths[kind].ptr<float>(y);
            for (int x = 0; x < gt.cols; ++x) {
                // Pixels that are not wrong have depth 0 and are skipped, so without a mistake
                // `found` stays false.
                if (d[x] <= deepest) continue;
                deepest = d[x];
                click = Click{true, x, y, kind == 0};
            }
        }
    }
    return click;
}

int clickRadius(int width, int height) {
    // 600 x 400 gives 6; 200 x 100 gives 2, raised to 3.
    return std::max(3, static_cast<int>(std::lround(0.01 * std::max(width, height))));
}
