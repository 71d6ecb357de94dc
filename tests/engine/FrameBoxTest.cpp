// A first box that reaches the frame on three sides: when its object runs out
// through the frame it is cut again with the band on the ringed side only,
// and the cut whose colour models tell its object from the rest better wins.
#include <cmath>

#include "EngineFixture.h"
#include "ZORVSEFrameBox.h"

namespace {

// A 40 x 30 crop of labels whose box reaches the crop's edge on the sides
// named, with a 10-line ring elsewhere; the object (probable foreground
// after a cut, label 4) fills the box's rows from `objectTop` down.
Image cutCrop(int sides, int objectTop) {
    const int w = 40, h = 30;
    Image labels = makeImage(w, h, 1, LABEL_BG);
    const int x0 = (sides & kSideLeft) ? 0 : 10, x1 = (sides & kSideRight) ? w - 1 : w - 11;
    const int y0 = (sides & kSideTop) ? 0 : 10, y1 = (sides & kSideBottom) ? h - 1 : h - 11;
    fillRect(labels, x0, y0, x1 - x0 + 1, y1 - y0 + 1, LABEL_PR_BG);
    if (objectTop <= y1)
        fillRect(labels, x0, std::max(objectTop, y0), x1 - x0 + 1, y1 - std::max(objectTop, y0) + 1,
                 LABEL_PR_FG);
    return labels;
}

struct LeaveCase {
    const char* name;
    int sides;      // the sides at the crop's edge
    int objectTop;  // first row of the object
    bool leaves;
};

class LeavesThroughFrame : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeavesThroughFrame, OnlyOnThreeRinglessSidesAndMoreThanHalfALine) {
    const LeaveCase c = GetParam();
    Image labels = cutCrop(c.sides, c.objectTop);
    const BoxLabels box = findBoxLabels(labels.get());
    EXPECT_EQ(ringlessSides(box), c.sides);
    EXPECT_EQ(objectLeavesThroughFrame(labels.get(), box), c.leaves);
    EXPECT_EQ(frameBoxBandSides(box), kAllSides & ~c.sides);
}

constexpr int kThree = kSideLeft | kSideRight | kSideBottom;

// The 20 rows of a three-sided box run 10..29: an object from row 14 holds
// the bottom line and 16 / 20 of the left and right lines.
INSTANTIATE_TEST_SUITE_P(
    Boxes, LeavesThroughFrame,
    ::testing::Values(LeaveCase{"ThreeSidesObjectAcrossTheBottom", kThree, 14, true},
                      LeaveCase{"ThreeSidesNoObject", kThree, 99, false},
                      LeaveCase{"TwoSides", kSideLeft | kSideBottom, 14, false},
                      LeaveCase{"AllFourSides", kAllSides, 14, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeavesThroughFrame, NeedsMoreThanHalfOfTheLine) {
    // The box's rows run 0..19 with a ring below; the top line holds no
    // object, so the left and right lines decide.
    const int sides = kSideLeft | kSideTop | kSideRight;
    Image half = cutCrop(sides, 10);  // rows 10..19: exactly half
    const BoxLabels box = findBoxLabels(half.get());
    ASSERT_EQ(ringlessSides(box), sides);
    EXPECT_FALSE(objectLeavesThroughFrame(half.get(), box));
    Image more = cutCrop(sides, 9);
    EXPECT_TRUE(objectLeavesThroughFrame(more.get(), findBoxLabels(more.get())));
}

TEST(FrameCut, WinsOnlyWithClearlyBetterSeparatedModels) {
    EXPECT_TRUE(frameCutWins(4.0, 4.0 * kFrameSeparationGain + 0.01));
    EXPECT_FALSE(frameCutWins(4.0, 4.0 * kFrameSeparationGain - 0.01));
    EXPECT_FALSE(frameCutWins(12.0, 14.0));
    // A first cut whose models favour its background keeps nothing back.
    EXPECT_TRUE(frameCutWins(-1.0, 0.5));
    EXPECT_FALSE(frameCutWins(-1.0, 0.0));
}

TEST(BorderBand, AlongTheNamedSidesOnly) {
    // A 40 x 20 box at (0, 10) of a 40 x 30 crop: bands of 5 columns and 2 rows.
    Image labels = cutCrop(kThree, 99);
    cvSet(labels.get(), cvScalarAll(LABEL_BG));
    fillRect(labels, 0, 10, 40, 20, LABEL_PR_FG);
    const BoxLabels box = findBoxLabels(labels.get());
    const std::vector<int> top = borderBandPixels(labels.get(), box, kSideTop);
    ASSERT_EQ(top.size(), size_t{2 * 40});
    EXPECT_EQ(top.front(), 10 * 40);
    EXPECT_EQ(top.back(), 11 * 40 + 39);
    const std::vector<int> leftRight = borderBandPixels(labels.get(), box, kSideLeft | kSideRight);
    EXPECT_EQ(leftRight.size(), size_t{2 * 5 * 20});
    EXPECT_EQ(borderBandPixels(labels.get(), box).size(), size_t{40 * 20 - 30 * 16});
}

// A surface that runs out of the picture through its left, right and bottom
// edges below a dark wall, shaded darker towards the left and right edges
// (a bed under a lamp); or, with `object` false, a disc on a background whose
// left, right and bottom strips have a colour the wall never shows.
struct FrameScene {
    Image picture, truth;
};

FrameScene makeFrameScene(int w, int h, int top, bool surface) {
    FrameScene s{makeImage(w, h, 3), makeImage(w, h, 1)};
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 10.0);
    const double wall[3] = {45, 50, 60}, light[3] = {170, 175, 190}, strip[3] = {40, 160, 70};
    const double disc[3] = {200, 80, 60};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int fromEdge = std::min(x, w - 1 - x);
            double colour[3];
            bool object;
            if (surface) {
                object = y >= top;
                // 0.6 darker at the edge, fading out over a fifth of the width.
                const double shade = fromEdge < 0.2 * w ? 0.6 * (1.0 - fromEdge / (0.2 * w)) : 0.0;
                for (int c = 0; c < 3; ++c) colour[c] = object ? light[c] * (1.0 - shade) : wall[c];
            } else {
                const double dx = x - 0.5 * w, dy = y - 0.6 * h;
                object = dx * dx + dy * dy <= 0.06 * w * w;
                const bool edge = y >= top && (fromEdge < w / 6 || y >= h - h / 6);
                for (int c = 0; c < 3; ++c)
                    colour[c] = object ? disc[c] : edge ? strip[c] : wall[c];
            }
            *s.truth.at(x, y) = object ? 255 : 0;
            for (int c = 0; c < 3; ++c) {
                const double v = colour[c] + noise(rng);
                s.picture.at(x, y)[c] = toByte(v);
            }
        }
    }
    return s;
}

class FrameBoxCut : public EngineTest {
  protected:
    // Share of the picture's pixels the first box (0, boxTop) to the
    // bottom-right corner gets wrong.
    double boxError(const FrameScene& s, int boxTop) {
        const int w = s.picture.get()->width, h = s.picture.get()->height;
        return boxCutError(s.picture.get(), s.truth.get(), 0, boxTop, w - 1, h - 1);
    }
};

TEST_F(FrameBoxCut, ObjectCutByTheFrameOnThreeSidesKeepsItsShadedEdges) {
    // The band along the left, right and bottom edges holds the surface's
    // dark edges; learned as background, they cost about a sixth of the
    // picture.
    const FrameScene s = makeFrameScene(320, 240, 90, true);
    EXPECT_LT(boxError(s, 80), 0.01);
}

TEST_F(FrameBoxCut, LooseBoxToTheFrameStillLearnsTheBackgroundAlongIt) {
    // The strips along the three edges are background seen nowhere outside
    // the box: the band keeps them out of the object.
    const FrameScene s = makeFrameScene(320, 240, 60, false);
    EXPECT_LT(boxError(s, 50), 0.01);
}

}  // namespace
