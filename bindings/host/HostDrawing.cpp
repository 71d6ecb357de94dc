/*
 * Turns boxes, outlines and brush strokes into marker images, one 32-bit code per pixel in a
 * buffer the caller owns. The C entry points check the size and buffer, then clip the box or clamp
 * the points, and only then call the matching drawing function. Those drawing functions trust
 * their arguments, so the checks must come first. A refused call returns through fail before
 * anything is drawn, leaving the marker buffer as it was.
 */
#include "HostDrawing.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "HostErrors.h"
#include "OutlineBand.h"
#include "ZORVSEHost.h"

namespace zorvse_host {

namespace {

// OpenCV draws lines at most this thick.
constexpr int kThickest = 32767;

// A Mat header over the caller's memory, not a copy, so drawing on it writes straight into marks.
// It zeroes the whole buffer, so marks from an earlier gesture do not remain.
cv::Mat wrap(int width, int height, int32_t* marks) {
    cv::Mat m(height, width, CV_32SC1, marks);
    m.setTo(cv::Scalar(0));
    return m;
}

}  // namespace

std::vector<cv::Point> cvPoints(const std::vector<int32_t>& points) {
    std::vector<cv::Point> out;
    out.reserve(points.size() / 2);
    // Testing k + 1 rather than k keeps the read of y inside the list when the count is odd.
    for (size_t k = 0; k + 1 < points.size(); k += 2) out.emplace_back(points[k], points[k + 1]);
    return out;
}

bool clampedPoints(const int32_t* xy, int count, int minPoints, int width, int height,
                   std::vector<int32_t>& points, std::string& error) {
    // The count is checked before the pointer, so a null list with count 0 is reported as having
    // too few points.
    if (count < 0 || count % 2 != 0) {
        error = "the point list has " + std::to_string(count) +
                " values; it takes x, y pairs (an even count)";
        return false;
    }
    if (count / 2 < minPoints) {
        error = "the point list has " + std::to_string(count / 2) + " points; it takes at least " +
                std::to_string(minPoints);
        return false;
    }
    if (!xy) {
        error = "the point list is null";
        return false;
    }
    points.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; k += 2) {
        // Points outside move to the nearest edge pixel instead of being dropped, so the count
        // stays the same. At width 100, x = -5 becomes 0 and x = 120 becomes 99.
        points[k] = std::clamp(xy[k], 0, width - 1);
        points[k + 1] = std::clamp(xy[k + 1], 0, height - 1);
    }
    return true;
}

bool clipBox(int width, int height, int& x1, int& y1, int& x2, int& y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Must precede the clipping: at width 100, a box from x 150 to 200 would otherwise become 150
    // to 99. One from 90 to 150 passes and ends as 90 to 99.
    if (x2 < 0 || y2 < 0 || x1 >= width || y1 >= height) return false;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width - 1);
    y2 = std::min(y2, height - 1);
    return true;
}

void drawBox(int width, int height, int32_t* marks, int x1, int y1, int x2, int y2) {
    cv::Mat m = wrap(width, height, marks);
    // cv::Rect leaves out its second corner, so the + 1 keeps the last column and row; a box with
    // equal corners marks one pixel.
    m(cv::Rect(cv::Point(x1, y1), cv::Point(x2 + 1, y2 + 1))).setTo(cv::Scalar(kMarkProbableForeground));
}

void drawOutline(int width, int height, int32_t* marks, const std::vector<int32_t>& points) {
    drawOutlineBand(width, height, marks, points, true);
}

void drawRemovingOutline(int width, int height, int32_t* marks, const std::vector<int32_t>& points) {
    drawOutlineBand(width, height, marks, points, false);
}

// The radius limit keeps the line thickness within what OpenCV accepts: (32767 - 1) / 2 is 16383,
// and 2 * 16383 + 1 is exactly 32767.
void drawBrush(int width, int height, int32_t* marks, const std::vector<int32_t>& points,
               int radius, int32_t code) {
    cv::Mat m = wrap(width, height, marks);
    // A disc wider than the picture covers it whole whatever its radius.
    radius = std::min({radius, width + height, (kThickest - 1) / 2});
    const std::vector<cv::Point> p = cvPoints(points);
    for (size_t k = 0; k < p.size(); ++k) {
        // The discs round the ends and joints, and the lines fill the gaps between them at the
        // same width: radius 3 gives a 7 pixel line. A single point leaves just one disc.
        cv::circle(m, p[k], radius, cv::Scalar(code), cv::FILLED);
        if (k > 0) cv::line(m, p[k - 1], p[k], cv::Scalar(code), 2 * radius + 1);
    }
}

}  // namespace zorvse_host

using namespace zorvse_host;

namespace {

int checkMarks(const char* call, int width, int height, const int32_t* marks) {
    // Multiplied as long long so the product cannot overflow before the test. 50000 x 50000 is
    // 2,500,000,000 and is refused.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > INT32_MAX)
        return fail(ZORVSE_HOST_BAD_ARGUMENT, std::string(call) + ": the size " +
                                                  std::to_string(width) + " x " +
                                                  std::to_string(height) + " is not usable");
    if (!marks) return fail(ZORVSE_HOST_BAD_ARGUMENT, std::string(call) + ": the marker buffer is null");
    return ZORVSE_HOST_OK;
}

}  // namespace

extern "C" int zorvseHostDrawBox(int width, int height, int32_t* marks, int x1, int y1, int x2,
                                 int y2) {
    return guarded("drawBox", [&] {
        if (const int status = checkMarks("drawBox", width, height, marks)) return status;
        // Clips the four coordinates in place, so the drawing below gets the clipped box.
        if (!clipBox(width, height, x1, y1, x2, y2))
            return fail(ZORVSE_HOST_BAD_ARGUMENT, "drawBox: the rectangle has no pixel inside the picture");
        drawBox(width, height, marks, x1, y1, x2, y2);
        return succeed();
    });
}

extern "C" int zorvseHostDrawOutline(int width, int height, int32_t* marks, const int32_t* xy,
                                     int count) {
    return guarded("drawOutline", [&] {
        if (const int status = checkMarks("drawOutline", width, height, marks)) return status;
        std::vector<int32_t> points;
        std::string error;
        // At least three points, the fewest that can enclose an area.
        if (!clampedPoints(xy, count, 3, width, height, points, error))
            return fail(ZORVSE_HOST_BAD_ARGUMENT, "drawOutline: " + error);
        drawOutline(width, height, marks, points);
        return succeed();
    });
}

extern "C" int zorvseHostDrawRemovingOutline(int width, int height, int32_t* marks,
                                             const int32_t* xy, int count) {
    return guarded("drawRemovingOutline", [&] {
        if (const int status = checkMarks("drawRemovingOutline", width, height, marks)) return status;
        std::vector<int32_t> points;
        std::string error;
        if (!clampedPoints(xy, count, 3, width, height, points, error))
            return fail(ZORVSE_HOST_BAD_ARGUMENT, "drawRemovingOutline: " + error);
        drawRemovingOutline(width, height, marks, points);
        return succeed();
    });
}

extern "C" int zorvseHostDrawBrush(int width, int height, int32_t* marks, const int32_t* xy,
                                   int count, int radius, int32_t code) {
    return guarded("drawBrush", [&] {
        if (const int status = checkMarks("drawBrush", width, height, marks)) return status;
        // Checked here because drawBrush only limits the radius from above.
        if (radius < 1)
            return fail(ZORVSE_HOST_BAD_ARGUMENT,
                        "drawBrush: the radius " + std::to_string(radius) + " is below 1");
        std::vector<int32_t> points;
        std::string error;
        // One point is enough, so a single tap counts as a stroke.
        if (!clampedPoints(xy, count, 1, width, height, points, error))
            return fail(ZORVSE_HOST_BAD_ARGUMENT, "drawBrush: " + error);
        drawBrush(width, height, marks, points, radius, code);
        return succeed();
    });
}
