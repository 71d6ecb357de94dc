// The photo set: one entry per row of a box table (rects.tsv, the boxes 5 %
// larger than the object, or rects-loose.tsv, 25 % larger and clipped), with
// its photo and its ground truth (255 object, 0 background, 128 unknown band).
#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

struct AccuracyEntry {
    std::string name;
    int width = 0, height = 0;
    // The box as the set gives it: x0 <= x < x1, y0 <= y < y1.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct AccuracySample {
    cv::Mat bgr;  // 8-bit, 3 channels
    cv::Mat gt;   // 8-bit, 1 channel
};

// Reads the box table <dir>/<boxes>. On failure returns false with `error` set.
bool readAccuracyEntries(const std::string& dir, const std::string& boxes,
                         std::vector<AccuracyEntry>& entries, std::string& error);

// Reads the photo and ground truth of `entry` and checks them against its
// size and box. On failure returns false with `error` set.
bool loadAccuracySample(const std::string& dir, const AccuracyEntry& entry, AccuracySample& sample,
                        std::string& error);
