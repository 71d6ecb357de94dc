// The simulated user of the interactive-segmentation literature: after each
// result it looks at what is still wrong and clicks once into the middle of
// the largest mistake, with a brush of the mistake's kind.
#pragma once

#include <opencv2/core.hpp>

struct Click {
    bool found = false;       // false when no counted pixel is wrong
    int x = 0, y = 0;         // picture pixels
    bool foreground = false;  // object missed there (else background taken)
};

// The next click on `result` (object where non-zero) against `gt` (255 object,
// 0 background, 128 not counted): the pixel deepest inside the wrong regions,
// its depth being the distance to the nearest pixel that is not wrong of the
// same kind, the picture's edge counting as such a pixel. Ties go to the first
// pixel in row order, object missed before background taken.
Click nextClick(const cv::Mat& result, const cv::Mat& gt);

// The brush radius of a click: max(3, 1 % of the picture's longer side).
int clickRadius(int width, int height);
