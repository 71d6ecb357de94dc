// The sets' measures against the ground truth, over the pixels whose truth is
// not the unknown band (128): the share of misclassified pixels, and the
// object's intersection over union.
#pragma once

#include <opencv2/core.hpp>

// `result`: object where non-zero. `gt`: 255 object, 0 background, 128
// ignored. Both 8-bit single channel, same size. Returns -1 when no pixel is
// counted.
double errorPercent(const cv::Mat& result, const cv::Mat& gt);

// Intersection over union of the object, over the counted pixels (gt != 128).
// 1 when neither holds an object pixel. Same arguments.
double objectIoU(const cv::Mat& result, const cv::Mat& gt);
