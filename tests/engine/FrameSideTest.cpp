// A first box that reaches the frame on one side: when its first cut's
// object reaches the frame line there, it is cut again without the band
// along that side.
#include <algorithm>
#include <random>

#include "EngineFixture.h"
#include "ZORVSEFrameSide.h"

namespace {

// A 40 x 30 crop whose box reaches the bottom edge (ring of 10 lines on the
// other sides); the object (label 4) holds columns x0..x1 of the box's rows.
Image bottomCrop(int sides, int objectX0, int objectX1) {
    Image labels = makeImage(40, 30, 1, LABEL_BG);
    const int x0 = (sides & kSideLeft) ? 0 : 10, x1 = (sides & kSideRight) ? 39 : 29;
    const int y0 = (sides & kSideTop) ? 0 : 10, y1 = (sides & kSideBottom) ? 29 : 19;
    fillRect(labels, x0, y0, x1 - x0 + 1, y1 - y0 + 1, LABEL_PR_BG);
    if (objectX1 >= objectX0)
        fillRect(labels, objectX0, y0, objectX1 - objectX0 + 1, y1 - y0 + 1, LABEL_PR_FG);
    return labels;
}

struct LoneCase {
    const char* name;
    int sides;               // the sides at the crop's edge
    int objectX0, objectX1;  // the object's columns
    bool leaves;
};

class LeavesThroughLoneSide : public ::testing::TestWithParam<LoneCase> {};

TEST_P(LeavesThroughLoneSide, OnlyOnOneRinglessSideAndMoreThanAFifthOfItsLine) {
    const LoneCase c = GetParam();
    Image labels = bottomCrop(c.sides, c.objectX0, c.objectX1);
    const BoxLabels box = findBoxLabels(labels.get());
    ASSERT_EQ(ringlessSides(box), c.sides);
    EXPECT_EQ(objectLeavesThroughLoneSide(labels.get(), box), c.leaves);
}

// The bottom line of a one-sided box runs over the 20 columns 10..29.
INSTANTIATE_TEST_SUITE_P(
    Boxes, LeavesThroughLoneSide,
    ::testing::Values(LoneCase{"FiveOfTwentyColumns", kSideBottom, 15, 19, true},
                      LoneCase{"FourOfTwentyColumns", kSideBottom, 15, 18, false},
                      LoneCase{"NoObject", kSideBottom, 1, 0, false},
                      LoneCase{"TwoRinglessSides", kSideBottom | kSideLeft, 0, 29, false},
                      LoneCase{"CompleteRing", 0, 10, 29, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a second cut adds away from the ringless side, in the crops of
// bottomCrop: the box's rows 10..29 and columns 10..29 with the bottom
// ringless, or rows 10..19 and columns 0..29 with the left ringless
// (`leftSide`). The first cut holds columns 15..24 of rows 12..16 (50 pixels).
struct GainCase {
    const char* name;
    bool leftSide;
    int x, y, w, h;  // the rectangle the second cut adds
    double share;
};

class FarGain : public ::testing::TestWithParam<GainCase> {};

TEST_P(FarGain, CountsAddedComponentsThatMissTheSideLine) {
    const GainCase c = GetParam();
    const int sides = c.leftSide ? kSideLeft : kSideBottom;
    Image first = bottomCrop(sides, 1, 0);
    const BoxLabels box = findBoxLabels(first.get());
    ASSERT_EQ(ringlessSides(box), sides);
    fillRect(first, 15, 12, 10, 5, LABEL_PR_FG);
    Image second = makeImage(40, 30, 1);
    cvCopy(first.get(), second.get());
    fillRect(second, c.x, c.y, c.w, c.h, LABEL_PR_FG);
    EXPECT_NEAR(farGainShare(second.get(), first.get(), box, sides), c.share, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Gains, FarGain,
    ::testing::Values(
        // A leg down to the bottom line: added, but it leaves the picture.
        GainCase{"ReachesTheBottomLine", false, 18, 17, 4, 13, 0.0},
        // The same leg stopping one row short of the line: all of it far.
        GainCase{"StopsShortOfTheLine", false, 18, 17, 2, 12, 0.48},
        // Beside the first cut's object, which does not make it reach.
        GainCase{"TouchesTheFirstObject", false, 25, 12, 3, 4, 0.24},
        // On the box's right edge, not its ringless side.
        GainCase{"ReachesAnotherSide", false, 26, 12, 4, 4, 0.32},
        GainCase{"ReachesTheLeftLine", true, 0, 13, 15, 2, 0.0},
        GainCase{"ReachesTheBottomOfALeftBox", true, 18, 17, 4, 3, 0.24},
        GainCase{"NothingAdded", false, 15, 12, 1, 1, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A figure on a wall whose body runs out of the picture through the bottom
// edge, shaded darker towards the bottom corners of its body (a person whose
// shirt falls into shadow at the sides); or, with `figure` false, a disc
// above a floor strip along the bottom edge whose colour the wall never
// shows.
struct SideScene {
    Image picture, truth;
};

SideScene makeSideScene(int w, int h, bool figure) {
    SideScene s{makeImage(w, h, 3), makeImage(w, h, 1)};
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 10.0);
    const double wall[3] = {60, 110, 70}, body[3] = {200, 190, 170}, dark[3] = {70, 60, 140};
    const double disc[3] = {200, 80, 60}, floor[3] = {40, 160, 200};
    const int left = w / 4, right = w - w / 4, top = h / 3;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double colour[3];
            bool object;
            if (figure) {
                object = x >= left && x < right && y >= top;
                // Dark along the bottom edge, except a middle stripe.
                const double fromSide = std::min(x - left, right - 1 - x) / double(right - left);
                const bool shaded = y >= h - h / 10 && fromSide < 0.3;
                for (int c = 0; c < 3; ++c)
                    colour[c] = !object ? wall[c] : shaded ? dark[c] : body[c];
            } else {
                const double dx = x - 0.5 * w, dy = y - 0.45 * h;
                object = dx * dx + dy * dy <= 0.04 * w * w;
                const bool onFloor = y >= h - h / 6;
                for (int c = 0; c < 3; ++c)
                    colour[c] = object ? disc[c] : onFloor ? floor[c] : wall[c];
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

class FrameSideCut : public EngineTest {
  protected:
    // Share of the picture's pixels that the first box (x0, y0) to
    // (x1, bottom row) gets wrong.
    double boxError(const SideScene& s, int x0, int y0, int x1) {
        return boxCutError(s.picture.get(), s.truth.get(), x0, y0, x1,
                           s.picture.get()->height - 1);
    }
};

TEST_F(FrameSideCut, FigureCutByTheBottomEdgeKeepsItsShadedCorners) {
    // The band along the bottom edge holds the body's dark corners and
    // hardly anything else of that colour: learned as background, they cost
    // 3 % of the picture.
    const SideScene s = makeSideScene(320, 240, true);
    EXPECT_LT(boxError(s, 60, 60, 259), 0.005);
}

TEST_F(FrameSideCut, BoxToTheBottomEdgeStillLearnsTheFloorAlongIt) {
    // The floor is seen nowhere in the ring: cut without the band along the
    // bottom, it joins the object (8 % of the picture).
    const SideScene s = makeSideScene(320, 240, false);
    EXPECT_LT(boxError(s, 80, 40, 239), 0.005);
}

}  // namespace
