// The object's edge at the picture's own resolution: a box cut on a picture
// far above the working size follows a smooth curved boundary to within a
// pixel, where the working mask blown up by nearest neighbour cannot.
#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>
#include <cstdio>

#include "RequestFixture.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kCx = 960.3, kCy = 540.7, kRadius = 401.5;

bool insideDisc(double x, double y) {
    const double dx = x - kCx, dy = y - kCy;
    return dx * dx + dy * dy <= kRadius * kRadius;
}

// A noisy disc of one colour on a noisy background of another.
SyntheticPicture disc() {
    SyntheticPicture p;
    p.width = kW;
    p.height = kH;
    p.pixels.resize(static_cast<size_t>(kW) * kH);
    p.truth.resize(p.pixels.size());
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-18, 18);
    auto channel = [&](int v) { return static_cast<uint32_t>(std::clamp(v + noise(rng), 0, 255)); };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool object = insideDisc(x + 0.5, y + 0.5);
            const size_t i = static_cast<size_t>(y) * kW + x;
            p.pixels[i] = object ? 0xFF000000u | channel(200) << 16 | channel(60) << 8 | channel(50)
                                 : 0xFF000000u | channel(40) << 16 | channel(110) << 8 | channel(170);
            p.truth[i] = object;
        }
    p.x1 = static_cast<int>(kCx - kRadius) - 60;
    p.x2 = static_cast<int>(kCx + kRadius) + 60;
    p.y1 = static_cast<int>(kCy - kRadius) - 60;
    p.y2 = static_cast<int>(kCy + kRadius) + 60;
    return p;
}

// Mean distance from the centres of the object's edge pixels (object pixels
// with a background 4-neighbour) to the true circle; isObject(x, y).
template <typename IsObject>
double meanEdgeDistance(IsObject isObject) {
    double sum = 0;
    long n = 0;
    for (int y = 1; y < kH - 1; ++y)
        for (int x = 1; x < kW - 1; ++x) {
            if (!isObject(x, y)) continue;
            if (isObject(x - 1, y) && isObject(x + 1, y) && isObject(x, y - 1) && isObject(x, y + 1))
                continue;
            sum += std::fabs(std::hypot(x + 0.5 - kCx, y + 0.5 - kCy) - kRadius);
            ++n;
        }
    return n > 0 ? sum / n : 1e9;
}

}  // namespace

TEST_F(RequestTest, RefinedEdgeFollowsACurvedBoundaryWithinAPixel) {
    const SyntheticPicture p = disc();
    std::vector<uint8_t> mask(p.pixels.size(), 7);
    ASSERT_EQ(doSegmentationBB(kW, kH, p.pixels.data(), p.x1, p.y1, p.x2, p.y2, mask.data()), 0);
    const double refined = meanEdgeDistance(
        [&](int x, int y) { return mask[static_cast<size_t>(y) * kW + x] == 0; });

    // The best a working-size mask can do, blown up by nearest neighbour: the
    // true disc sampled at the working pixels' centres (369 x 207 here).
    const float f = std::sqrt(static_cast<float>(kW * kH) * (1.0f / 76800.0f));
    const int ws = static_cast<int>(kW / f), hs = static_cast<int>(kH / f);
    IplImage* small = cvCreateImage(cvSize(ws, hs), IPL_DEPTH_8U, 1);
    IplImage* big = cvCreateImage(cvSize(kW, kH), IPL_DEPTH_8U, 1);
    for (int y = 0; y < hs; ++y)
        for (int x = 0; x < ws; ++x)
            reinterpret_cast<uint8_t*>(small->imageData + y * small->widthStep)[x] =
                insideDisc((x + 0.5) * kW / ws, (y + 0.5) * kH / hs) ? 255 : 0;
    cvResize(small, big, CV_INTER_NN);
    const double nearest = meanEdgeDistance([&](int x, int y) {
        return reinterpret_cast<const uint8_t*>(big->imageData + y * big->widthStep)[x] != 0;
    });
    cvReleaseImage(&small);
    cvReleaseImage(&big);

    std::printf("mean edge distance: refined %.3f px, perfect working mask upscaled %.3f px\n",
                refined, nearest);
    RecordProperty("refined_edge_px", std::to_string(refined));
    RecordProperty("nearest_edge_px", std::to_string(nearest));
    EXPECT_LE(refined, 0.8);
    EXPECT_LT(refined, nearest);
}
