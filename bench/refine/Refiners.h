// The two sessions the simulated user drives: ours through the host kit (the
// drawing rules every host uses), and cv::grabCut as its interactive sample
// drives it. Each gives a full-size 8-bit mask, 255 = object; an empty Mat
// when a step failed.
#pragma once

#include <memory>
#include <opencv2/core.hpp>

#include "AccuracySet.h"
#include "ClickRobot.h"

class Refiner {
  public:
    virtual ~Refiner() = default;
    // Starts on `bgr` with the set's box (x0 <= x < x1, y0 <= y < y1).
    virtual cv::Mat box(const cv::Mat& bgr, const AccuracyEntry& box) = 0;
    // One click: a brush disc of `radius` at the click, one segment long.
    virtual cv::Mat click(const Click& click, int radius) = 0;
};

std::unique_ptr<Refiner> makeOurRefiner();
// 5 iterations from the box at full size; per click the disc becomes
// GC_FGD / GC_BGD and one iteration runs with GC_INIT_WITH_MASK.
std::unique_ptr<Refiner> makePeerRefiner();
