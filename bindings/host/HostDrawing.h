// The drawing rules that turn gestures into the library's marker images and
// strokes, shared by every host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

namespace zorvse_host {

// A flat list of x, y values as OpenCV points (an odd last value is left out).
std::vector<cv::Point> cvPoints(const std::vector<int32_t>& points);

// Library marker codes and stroke types.
constexpr int32_t kMarkBackground = 1, kMarkForeground = 2, kMarkProbableBackground = 3,
                  kMarkProbableForeground = 4;
constexpr int kOutlineAdd = 0, kOutlineRemove = 1, kBrushForeground = 2, kBrushBackground = 3;

// A checked point list x0, y0, x1, y1, ... clamped to the picture, as the
// library clamps stroke points. `minPoints` is the least number of points.
// On a bad list returns false and sets `error` (without the call's name).
bool clampedPoints(const int32_t* xy, int count, int minPoints, int width, int height,
                   std::vector<int32_t>& points, std::string& error);

// The rectangle with corners (x1, y1), (x2, y2) in either order, clipped to
// the picture; false when no pixel of it lies inside.
bool clipBox(int width, int height, int& x1, int& y1, int& x2, int& y2);

// Marker images of width * height codes, written whole. Points and boxes are
// already clamped/clipped; the radius is at least 1.
void drawBox(int width, int height, int32_t* marks, int x1, int y1, int x2, int y2);
void drawOutline(int width, int height, int32_t* marks, const std::vector<int32_t>& points);
void drawRemovingOutline(int width, int height, int32_t* marks, const std::vector<int32_t>& points);
void drawBrush(int width, int height, int32_t* marks, const std::vector<int32_t>& points,
               int radius, int32_t code);

}  // namespace zorvse_host
