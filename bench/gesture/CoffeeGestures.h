// The bundled photo's box and the four refining gestures the benchmarks run
// after it, scaled to any picture size: shared by bench_gesture and
// bench_request. Needs the public header and OpenCV's imgproc for drawing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ZORVSE_Lib.h"

namespace coffee {

// The demo's rectangle around the cup and saucer on the 600 x 400 photo.
constexpr int kRect[4] = {70, 8, 487, 396};
constexpr double kPhotoW = 600.0, kPhotoH = 400.0;

// Inclusive corners in picture pixels.
struct Box {
    int x1, y1, x2, y2;
};

// The demo's rectangle scaled to a w x h picture.
inline Box boxFor(int w, int h) {
    const double sx = w / kPhotoW, sy = h / kPhotoH;
    return {static_cast<int>(kRect[0] * sx), static_cast<int>(kRect[1] * sy),
            std::min(w - 1, static_cast<int>(kRect[2] * sx)),
            std::min(h - 1, static_cast<int>(kRect[3] * sy))};
}

// A removing outline around the right sixth of the box: its points and its
// marker image (code 3 inside).
struct Outline {
    std::vector<int32_t> points;
    std::vector<int32_t> marks;
};

inline Outline removingOutline(int w, int h, const Box& box) {
    const int gx1 = box.x2 - (box.x2 - box.x1) / 6, gx2 = box.x2, gy1 = box.y1, gy2 = box.y2;
    Outline o;
    o.points = {gx1, gy1, gx2, gy1, gx2, gy2, gx1, gy2};
    o.marks.assign(static_cast<size_t>(w) * h, 0);
    for (int y = gy1; y <= gy2; ++y)
        for (int x = gx1; x <= gx2; ++x) o.marks[static_cast<size_t>(y) * w + x] = 3;
    return o;
}

// Photo coordinates (600 x 400) to the picture's.
struct Scale {
    double x, y;
    cv::Point operator()(int px, int py) const {
        return {static_cast<int>(px * x + 0.5), static_cast<int>(py * y + 0.5)};
    }
};

inline void setStroke(const std::vector<cv::Point>& points) {
    std::vector<int32_t> v;
    for (const cv::Point& q : points) v.insert(v.end(), {q.x, q.y});
    setCurrentMarkerVector(static_cast<int>(v.size()), v.data());
}

constexpr int kGestureKinds = 4;
constexpr const char* kGestureNames[kGestureKinds] = {"remove", "add", "fg brush", "bg brush"};

// Sets one of the four refining gestures on a w x h picture whose box is
// `box`: 0 the removing outline (see removingOutline; pass it when it is
// made already), 1 an adding outline around the spoon's handle, 2 a
// foreground brush along it, 3 a background brush across the saucer's
// right rim.
inline void setGesture(int w, int h, const Box& box, int kind, const Outline* remove = nullptr) {
    const Scale at{w / kPhotoW, h / kPhotoH};
    if (kind == 0) {
        const Outline made = remove != nullptr ? Outline{} : removingOutline(w, h, box);
        const Outline& o = remove != nullptr ? *remove : made;
        std::vector<int32_t> points = o.points;
        setCurrentMarkerVector(static_cast<int>(points.size()), points.data());
        setMarkerImage(w, h, o.marks.data(), 1);
        return;
    }
    cv::Mat marks(h, w, CV_32SC1, cv::Scalar(0));
    if (kind == 1) {
        const std::vector<cv::Point> p = {at(370, 60), at(430, 60), at(430, 240), at(370, 240)};
        setStroke(p);
        cv::fillPoly(marks, std::vector<std::vector<cv::Point>>{p}, cv::Scalar(4));
        setMarkerImage(w, h, marks.ptr<int32_t>(), 0);
        return;
    }
    const std::vector<cv::Point> p =
        kind == 2 ? std::vector<cv::Point>{at(380, 80), at(405, 72), at(410, 120)}
                  : std::vector<cv::Point>{at(440, 300), at(470, 320), at(485, 350)};
    const int code = kind == 2 ? 2 : 1, radius = std::max(1, static_cast<int>(4 * w / kPhotoW));
    setStroke(p);
    for (size_t k = 0; k < p.size(); ++k) {
        cv::circle(marks, p[k], radius, cv::Scalar(code), cv::FILLED);
        if (k > 0) cv::line(marks, p[k - 1], p[k], cv::Scalar(code), 2 * radius + 1);
    }
    setMarkerImage(w, h, marks.ptr<int32_t>(), kind == 2 ? 2 : 3);
}

}  // namespace coffee
