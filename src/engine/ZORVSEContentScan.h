// Finding the content rectangle of a picture: the part where the gradient
// magnitude varies, as opposed to flat margins, frames or mats around it.
// All rectangles are in the coordinates of the matrices passed in.
#pragma once

#include <opencv2/core.hpp>

// Sobel derivatives (3 x 3, reflected border) of an 8-bit grey image and
// their magnitude, 32-bit float, same size.
cv::Mat gradientMagnitude(const cv::Mat& grey);

// x, y inside the matrix, w and h positive, and the rectangle within it.
bool isValidRect(const cv::Rect& rect, int cols, int rows);

// One content-scan pass: narrows `rect` to the first and last of its rows and
// columns whose mean absolute step of the magnitude along the line is above
// 5. The result is not checked (it is empty when nothing has content).
void scanContent(const cv::Mat& magnitude, cv::Rect& rect);

// Grows each edge of `rect` outward over grey lines that differ a little
// from their neighbour (mean absolute difference in [0.5, 40]), stopping at
// a line that is the same (a flat margin) or very different (an edge), and
// at the matrix border.
void growContent(const cv::Mat& grey, cv::Rect& rect);

// Moves each edge of `rect` outward by up to 5 lines, onto the first jump of
// more than 10 in the mean grey level between two neighbouring lines (by 5
// when there is none). An edge within 5 lines of the matrix border stays.
void snapContent(const cv::Mat& grey, cv::Rect& rect);

// Standard deviation of the grey levels inside `strip` (0 for an empty one).
double greySpread(const cv::Mat& grey, const cv::Rect& strip);

// A trim may only take a margin that is really flat: a letterbox bar, a
// frame or a mat, not background or object that merely lacks strong
// gradients (a box that reaches the picture's edge puts the region's border
// on the photo itself). A margin is the whole strip of the matrix outside one
// side of the content rectangle; it is flat when its grey levels spread
// (standard deviation) by at most kFlatMarginSpread.
constexpr double kFlatMarginSpread = 4.0;

// Margins outside `content`, in matrix coordinates; an empty rectangle where
// the content reaches the matrix border.
struct Margins {
    cv::Rect left, top, right, bottom;
};
Margins marginsOf(const cv::Rect& content, int cols, int rows);

// Moves each side of `content` whose margin is not flat back to the matrix
// border and returns those margins (the others empty); flat margins stay
// outside the rectangle.
Margins keepFlatMargins(const cv::Mat& grey, cv::Rect& content);

// Three scan passes, then growing and snapping. Fills `rect` and returns
// true when every step left a valid rectangle; false otherwise (`rect` then
// holds the first invalid one).
bool findContentRect(const cv::Mat& grey, const cv::Mat& magnitude, cv::Rect& rect);
