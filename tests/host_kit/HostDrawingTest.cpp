// The drawing rules every host shares.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ZORVSEHost.h"

namespace {

constexpr int W = 40, H = 30;

int at(const std::vector<int32_t>& m, int x, int y) {
    return m[static_cast<size_t>(y) * W + x];
}

TEST(HostDrawing, BoxOutlineAndBrushMarks) {
    std::vector<int32_t> m(W * H, 9);
    // Box: inclusive corners in either order, clipped to the picture.
    ASSERT_EQ(zorvseHostDrawBox(W, H, m.data(), 35, 20, 30, 99), ZORVSE_HOST_OK);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(at(m, x, y), x >= 30 && x <= 35 && y >= 20 ? 4 : 0) << x << "," << y;

    // Outlines: definite inside deeper than the band (3 pixels here, its
    // least), probable within it on both sides of the line, nothing beyond.
    const int32_t square[] = {5, 5, 25, 5, 25, 20, 5, 20};
    struct Expected {
        int x, y, adding, removing;
    };
    const Expected marks[] = {
        {15, 12, 2, 1},  // deep inside
        {9, 12, 2, 1},   // 5 pixels in
        {7, 12, 4, 3},   // 3 pixels in: the band
        {5, 12, 4, 3},   // on the line
        {3, 12, 3, 4},   // 2 pixels out: the other side's band
        {5, 2, 3, 4},    // 3 pixels out
        {1, 12, 0, 0},   // beyond the band
        {35, 25, 0, 0},
    };
    std::vector<int32_t> r(W * H, 9);
    ASSERT_EQ(zorvseHostDrawOutline(W, H, m.data(), square, 8), ZORVSE_HOST_OK);
    ASSERT_EQ(zorvseHostDrawRemovingOutline(W, H, r.data(), square, 8), ZORVSE_HOST_OK);
    for (const Expected& e : marks) {
        EXPECT_EQ(at(m, e.x, e.y), e.adding) << e.x << "," << e.y;
        EXPECT_EQ(at(r, e.x, e.y), e.removing) << e.x << "," << e.y;
    }
    // The two outlines mark the same pixels, each side the other way round.
    const int swapped[5] = {0, 2, 1, 4, 3};
    for (size_t i = 0; i < r.size(); ++i) ASSERT_EQ(r[i], swapped[m[i]]) << "pixel " << i;

    // Brush: a disc at a point (clamped onto the picture) with the code given.
    const int32_t point[] = {20, 15};
    ASSERT_EQ(zorvseHostDrawBrush(W, H, m.data(), point, 2, 4, 1), ZORVSE_HOST_OK);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double d = std::hypot(x - 20, y - 15);
            if (d <= 3.5) {
                EXPECT_EQ(at(m, x, y), 1) << x << "," << y;
            } else if (d > 4.5) {
                EXPECT_EQ(at(m, x, y), 0) << x << "," << y;
            }
        }
    const int32_t outside[] = {-50, 400};
    ASSERT_EQ(zorvseHostDrawBrush(W, H, m.data(), outside, 2, 1, 2), ZORVSE_HOST_OK);
    EXPECT_EQ(at(m, 0, H - 1), 2);
    // A radius far beyond the picture covers it, without failing.
    ASSERT_EQ(zorvseHostDrawBrush(W, H, m.data(), point, 2, 1 << 30, 2), ZORVSE_HOST_OK);
    for (int32_t v : m) ASSERT_EQ(v, 2);
}

}  // namespace
