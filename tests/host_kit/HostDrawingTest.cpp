// The drawing rules every host shares.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ZORVSEHost.h"

namespace {

constexpr int W = 40, H = 30;

int at(const std::vector<int32_t>& m, int x, int y) { return m[static_cast<size_t>(y) * W + x]; }

TEST(HostDrawing, BoxOutlineAndBrushMarks) {
    std::vector<int32_t> m(W * H, 9);
    // Box: inclusive corners in either order, clipped to the picture.
    ASSERT_EQ(zorvseHostDrawBox(W, H, m.data(), 35, 20, 30, 99), ZORVSE_HOST_OK);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(at(m, x, y), x >= 30 && x <= 35 && y >= 20 ? 4 : 0) << x << "," << y;

    // Outline: the closed polygon's inside and its edge.
    const int32_t square[] = {5, 5, 15, 5, 15, 12, 5, 12};
    ASSERT_EQ(zorvseHostDrawOutline(W, H, m.data(), square, 8), ZORVSE_HOST_OK);
    size_t marked = 0;
    for (int32_t v : m) marked += v == 4;
    EXPECT_EQ(marked, 11u * 8u);
    EXPECT_EQ(at(m, 5, 5), 4);
    EXPECT_EQ(at(m, 15, 12), 4);

    // Removing outline: the same pixels, probable background in a band along
    // the edge (here sqrt(40 * 30) * 5 % = 1.7 pixels) and background deeper in.
    std::vector<int32_t> r(W * H, 9);
    ASSERT_EQ(zorvseHostDrawRemovingOutline(W, H, r.data(), square, 8), ZORVSE_HOST_OK);
    for (size_t i = 0; i < r.size(); ++i) ASSERT_EQ(r[i] != 0, m[i] == 4) << "pixel " << i;
    EXPECT_EQ(at(r, 5, 5), 3);
    EXPECT_EQ(at(r, 15, 8), 3);
    EXPECT_EQ(at(r, 5, 8), 3);
    EXPECT_EQ(at(r, 6, 8), 1);
    EXPECT_EQ(at(r, 10, 8), 1);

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
