#include "OutlineBand.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "HostDrawing.h"

namespace zorvse_host {

namespace {

// The band is this share of the square root of the outline's area (a square
// outline's side): a 100 x 200 px outline leaves 28 px either side, room for
// a line drawn 25 px off the edge meant (README, "Outlines").
constexpr double kBandShare = 0.2;
// Never narrower than this (a tiny outline still leaves the cut its edge) ...
constexpr double kMinBand = 3.0;
// ... nor wider than this share of sqrt(W * H), so that a huge outline still
// states its inside.
constexpr double kMaxBandShare = 0.08;

}  // namespace

double outlineBandWidth(int width, int height, const std::vector<int32_t>& points) {
    const double area = std::fabs(cv::contourArea(cvPoints(points)));
    const double widest = std::sqrt(static_cast<double>(width) * height) * kMaxBandShare;
    return std::clamp(kBandShare * std::sqrt(area), kMinBand, std::max(kMinBand, widest));
}

void drawOutlineBand(int width, int height, int32_t* marks, const std::vector<int32_t>& points,
                     bool adding) {
    std::fill(marks, marks + static_cast<size_t>(width) * height, 0);
    std::vector<cv::Point> p = cvPoints(points);
    const double band = outlineBandWidth(width, height, points);
    const int reach = static_cast<int>(std::ceil(band)) + 1;
    // The polygon's box grown by the band, inside the picture, with a free
    // pixel all round so that every inside pixel has an outside one to
    // measure its depth from (the picture's edge then counts as the line).
    const cv::Rect bounds = cv::boundingRect(p);
    const cv::Rect area = cv::Rect(bounds.x - reach, bounds.y - reach, bounds.width + 2 * reach,
                                   bounds.height + 2 * reach) &
                          cv::Rect(0, 0, width, height);
    const cv::Point shift(1 - area.x, 1 - area.y);
    for (cv::Point& q : p) q += shift;
    cv::Mat inside(area.height + 2, area.width + 2, CV_8UC1, cv::Scalar(0));
    const std::vector<std::vector<cv::Point>> polygon{p};
    cv::fillPoly(inside, polygon, cv::Scalar(255));
    cv::polylines(inside, polygon, true, cv::Scalar(255));
    cv::Mat depth, distance;
    cv::distanceTransform(inside, depth, cv::DIST_L2, cv::DIST_MASK_3);
    cv::distanceTransform(255 - inside, distance, cv::DIST_L2, cv::DIST_MASK_3);
    const int32_t deep = adding ? kMarkForeground : kMarkBackground;
    const int32_t near = adding ? kMarkProbableForeground : kMarkProbableBackground;
    const int32_t beyond = adding ? kMarkProbableBackground : kMarkProbableForeground;
    const float b = static_cast<float>(band);
    for (int y = 0; y < area.height; ++y) {
        const uint8_t* in = inside.ptr<uint8_t>(y + 1) + 1;
        const float* d = depth.ptr<float>(y + 1) + 1;
        const float* o = distance.ptr<float>(y + 1) + 1;
        int32_t* out = marks + static_cast<size_t>(area.y + y) * width + area.x;
        for (int x = 0; x < area.width; ++x) {
            if (in[x])
                out[x] = d[x] > b ? deep : near;
            else if (o[x] <= b)
                out[x] = beyond;
        }
    }
}

}  // namespace zorvse_host
