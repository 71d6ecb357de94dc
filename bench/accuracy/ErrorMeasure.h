// The set's error measure: the share of misclassified pixels, in percent,
// among those whose ground truth is not the unknown band (128).
#pragma once

#include <opencv2/core.hpp>

// `result`: object where non-zero. `gt`: 255 object, 0 background, 128
// ignored. Both 8-bit single channel, same size. Returns -1 when no pixel is
// counted.
double errorPercent(const cv::Mat& result, const cv::Mat& gt);
