// See-through specks: small background enclosed by the object is filled after
// a box, real holes and background the gesture marked stay.
#include <cstdlib>
#include <random>

#include "EngineFixture.h"
#include "ZORVSESpeckFill.h"

namespace {

// An object of 100 x 80 at (20, 10) in a 140 x 100 mask, less the background
// put into it: with 592 or 594 pixels taken, 7408 or 7406 are left and a
// component is a speck up to (int)(0.08 * 7408) = (int)(0.08 * 7406) = 592
// pixels.
struct SpeckCase {
    const char* name;
    int x, y, w, h;  // background put into the object
    bool markedBackground;
    bool filled;
};

class SpeckFill : public ::testing::TestWithParam<SpeckCase> {};

TEST_P(SpeckFill, OnlySmallEnclosedUnmarkedBackgroundBecomesObject) {
    const SpeckCase c = GetParam();
    Image mask = makeImage(140, 100, 1, 0);
    fillRect(mask, 20, 10, 100, 80, 255);
    fillRect(mask, c.x, c.y, c.w, c.h, 0);
    Image marks = makeImage(140, 100, 1, LABEL_PR_FG);
    if (c.markedBackground) *marks.at(c.x + c.w / 2, c.y + c.h / 2) = LABEL_PR_BG;
    const int64_t filled = fillEnclosedSpecks(mask.get(), marks.get(), {0, 0, 140, 100});
    EXPECT_EQ(filled, c.filled ? 1 : 0);
    for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x)
            ASSERT_EQ(*mask.at(x, y), c.filled ? 255 : 0) << x << ", " << y;
    EXPECT_EQ(*mask.at(5, 5), 0) << "the background around the object stays";
}

INSTANTIATE_TEST_SUITE_P(
    Components, SpeckFill,
    ::testing::Values(SpeckCase{"SpeckOfTheLimit", 40, 30, 37, 16, false, true},
                      SpeckCase{"TwoPixelsAboveTheLimit", 40, 30, 27, 22, false, false},
                      SpeckCase{"RealHole", 40, 30, 40, 30, false, false},
                      SpeckCase{"NotchOpenToTheBackground", 20, 40, 3, 3, false, false},
                      SpeckCase{"MarkedBackground", 50, 40, 4, 4, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpeckFill, ComponentsReachingTheRegionsEdgeStayOutsideItNothingChanges) {
    Image mask = makeImage(140, 100, 1, 0);
    fillRect(mask, 20, 10, 100, 80, 255);
    fillRect(mask, 30, 30, 3, 3, 0);  // enclosed, but on the region's edge
    fillRect(mask, 90, 30, 3, 3, 0);  // enclosed, outside the region
    fillRect(mask, 60, 30, 3, 3, 0);  // inside the region
    EXPECT_EQ(fillEnclosedSpecks(mask.get(), nullptr, {31, 0, 80, 100}), 1);
    EXPECT_EQ(*mask.at(61, 31), 255);
    EXPECT_EQ(*mask.at(31, 31), 0);
    EXPECT_EQ(*mask.at(91, 31), 0);
}

// A noisy disc with bright highlights (the background's colour) on it, a
// noisy disc with one larger patch of the background's colour (a white
// muzzle), and a noisy ring whose inside shows the background: a box around
// each.
enum class Disc { kHighlights, kPatch, kRing };

Image discScene(int w, int h, Disc kind) {
    const bool ring = kind == Disc::kRing;
    Image picture = makeImage(w, h, 3);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 8.0);
    const int object[3] = {40, 60, 200}, back[3] = {230, 230, 230};
    const double cx = 0.5 * w, cy = 0.5 * h, r = 0.35 * h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            bool inside = d2 <= r * r && (!ring || d2 >= 0.25 * r * r);
            // Highlights: 4 x 4 squares on a grid over the disc.
            if (kind == Disc::kHighlights && inside && (x % 24) < 4 && (y % 24) < 4)
                inside = false;
            // The patch: 27 x 27 pixels, 3.3 % of the disc, off its centre.
            if (kind == Disc::kPatch && std::abs(x - cx - 20) < 14 && std::abs(y - cy + 15) < 14)
                inside = false;
            const int* base = inside ? object : back;
            for (int c = 0; c < 3; ++c) {
                const double v = base[c] + noise(rng);
                picture.at(x, y)[c] = toByte(v);
            }
        }
    }
    return picture;
}

int enclosedBackground(const IplImage* result, int x1, int y1, int x2, int y2) {
    Image copy(cvCloneImage(result));
    // Marks every background pixel reachable from the box's border, then
    // counts the background left.
    std::vector<std::pair<int, int>> stack;
    for (int x = x1; x <= x2; ++x) stack.insert(stack.end(), {{x, y1}, {x, y2}});
    for (int y = y1; y <= y2; ++y) stack.insert(stack.end(), {{x1, y}, {x2, y}});
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        if (x < x1 || x > x2 || y < y1 || y > y2 || *copy.at(x, y) != 0) continue;
        *copy.at(x, y) = 128;
        stack.insert(stack.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    int left = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) left += *copy.at(x, y) == 0;
    return left;
}

class SpeckFillCut : public EngineTest {};

TEST_F(SpeckFillCut, HighlightsAndAPatchOnTheObjectAreFilledTheRingsInsideStays) {
    const int w = 320, h = 240, x1 = 60, y1 = 20, x2 = 260, y2 = 220;
    const struct {
        Disc kind;
        const char* name;
    } scenes[] = {{Disc::kHighlights, "disc with highlights"},
                  {Disc::kPatch, "disc with a patch"},
                  {Disc::kRing, "ring"}};
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const Image picture = discScene(w, h, scene.kind);
        load(picture.get());
        engine->setLabelImage(setBoxGesture(x1, y1, x2, y2));
        Image result(engine->segment());
        ASSERT_NE(result.get(), nullptr);
        const int enclosed = enclosedBackground(result.get(), x1, y1, x2, y2);
        if (scene.kind == Disc::kRing)  // the inside: a disc of radius 42
            EXPECT_GT(enclosed, 4000);
        else
            EXPECT_EQ(enclosed, 0);
    }
}

}  // namespace
