// The three box cuts compared: ours through the public entry point, and
// cv::grabCut at full size and at our working size. Each gives a full-size
// 8-bit mask, 255 = object, 0 = background; an empty Mat when the cut failed.
#pragma once

#include <opencv2/core.hpp>

#include "AccuracySet.h"

// 5 iterations, as the request benchmark runs the peer.
constexpr int kPeerIterations = 5;

// doSegmentationBB on the photo as host words, with the box as inclusive corners.
cv::Mat cutOurs(const cv::Mat& bgr, const AccuracyEntry& box);

// cv::grabCut with GC_INIT_WITH_RECT on the photo itself. Where grabCut
// refuses the box (it leaves no background), the box itself is the result.
cv::Mat cutPeerFull(const cv::Mat& bgr, const AccuracyEntry& box);

// cv::grabCut on the photo scaled (bilinear) to the library's working size,
// the box scaled alike, its mask scaled back by nearest neighbour.
cv::Mat cutPeerWorking(const cv::Mat& bgr, const AccuracyEntry& box);
