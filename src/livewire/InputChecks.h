// Checks of the caller's images and points at the livewire entry points.
// Each returns false after logging one "Error" line that names `function`.
#pragma once

#include <opencv2/core/types_c.h>

// 8-bit picture with pixel data and at least three interleaved channels.
bool checkColourImage(const IplImage* image, const char* function);
// Null (no labels) or an 8-bit image with data, at least as large as the picture.
bool checkLabelImage(const IplImage* labels, const IplImage* image, const char* function);
// (row, column) inside the picture; `what` names the point in the message.
bool checkPoint(const IplImage* image, int row, int column, const char* what, const char* function);
// An image with data whose size (its region of interest, when set) covers the picture.
bool checkCostImage(const IplImage* costImage, const IplImage* image, const char* function);
