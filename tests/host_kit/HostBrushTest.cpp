// Brushes: a click inside a region the result got wrong fixes the whole
// region, a click near the boundary stays a local touch, and the pixels a
// brush paints always end with its label.
#include <cmath>

#include "HostKitFixture.h"

namespace {

constexpr int W = 320, H = 240;

struct ClickCase {
    const char* what;
    bool foreground;  // the brush, and the kind of mistake made first
};

// A mistake the size of a fifth of the picture: background next to the
// object taken in (a background click fixes it), or a part of the object
// taken out (a foreground click fixes it). Made with a touch-up, which no
// cut questions.
TEST_F(HostKitTest, ClickInsideAWrongRegionFixesTheWholeRegion) {
    for (const ClickCase& c :
         {ClickCase{"background taken", false}, ClickCase{"object missed", true}}) {
        load(W, H);
        ASSERT_EQ(boxCut(), ZORVSE_HOST_OK) << zorvseHostLastError();
        ASSERT_GT(iou(mask()), 0.95);
        // Right of the ellipse's centre, 50 px high: across its edge.
        const int cx = c.foreground ? W / 2 + 20 : pic_.x2 - 10, cy = H / 2;
        const int32_t wrong[] = {cx - 25, cy, cx + 25, cy};
        ASSERT_EQ(zorvseHostTouchUp(wrong, 4, 25, c.foreground ? 0 : 1), ZORVSE_HOST_OK);
        const std::vector<uint8_t> before = mask();
        long mistake = 0;
        for (size_t i = 0; i < before.size(); ++i) mistake += before[i] != pic_.truth[i];
        ASSERT_GT(mistake, 1000) << c.what;

        // The deepest point of the mistake, on the wrong side of the truth.
        const int x = c.foreground ? cx - 10 : cx + 12;
        ASSERT_NE(pic_.truth[static_cast<size_t>(cy) * W + x],
                  before[static_cast<size_t>(cy) * W + x]);
        const int32_t click[] = {x, cy, x, cy};
        ASSERT_EQ(zorvseHostBrush(click, 4, 3, c.foreground ? 1 : 0), ZORVSE_HOST_OK)
            << zorvseHostLastError();
        const std::vector<uint8_t> after = mask();
        long left = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            left += after[i] != pic_.truth[i];
            // The brush's direction holds.
            if (c.foreground)
                ASSERT_GE(after[i], before[i]) << c.what << ", pixel " << i;
            else
                ASSERT_LE(after[i], before[i]) << c.what << ", pixel " << i;
        }
        EXPECT_LE(10 * left, mistake) << c.what;
        zorvseHostClose();
    }
}

// A correct result, and a brush a pixel or two across its boundary: the
// painted pixels take the brush's label (whatever the colours say) and
// nothing beyond the brush's own band changes.
TEST_F(HostKitTest, ClickNearTheBoundaryStaysLocalAndTakesWhatItPaints) {
    for (const ClickCase& c : {ClickCase{"background brush on the object", false},
                               ClickCase{"foreground brush on the background", true}}) {
        load(W, H);
        ASSERT_EQ(boxCut(), ZORVSE_HOST_OK) << zorvseHostLastError();
        const std::vector<uint8_t> before = mask();
        // On the row through the centre, the first column past the object's
        // right edge, then two pixels onto the side the brush disagrees with.
        const int y = H / 2;
        int edge = W / 2;
        while (edge < W && before[static_cast<size_t>(y) * W + edge]) ++edge;
        const int x = c.foreground ? edge + 2 : edge - 3, radius = 3;
        const int32_t click[] = {x, y, x, y};
        ASSERT_EQ(zorvseHostBrush(click, 4, radius, c.foreground ? 1 : 0), ZORVSE_HOST_OK)
            << zorvseHostLastError();
        const std::vector<uint8_t> after = mask();
        // The band the library grows round a brush: sqrt(W * H) * 5 %.
        const double reach = radius + std::sqrt(double{W} * H) * 0.05 + 2;
        for (int v = 0; v < H; ++v)
            for (int u = 0; u < W; ++u) {
                const size_t i = static_cast<size_t>(v) * W + u;
                const double d = std::hypot(u - x, v - y);
                if (d <= radius - 0.5) {
                    EXPECT_EQ(after[i], c.foreground ? 1 : 0) << c.what << " at " << u << "," << v;
                }
                if (d > reach) {
                    ASSERT_EQ(after[i], before[i]) << c.what << " at " << u << "," << v;
                }
            }
        zorvseHostClose();
    }
}

}  // namespace
