// A first box that reaches the frame on two sides: when its first cut's
// object reaches both frame lines and its outline away from the frame does
// not follow the picture's edges well, it is cut again without the band on
// both sides and on each alone, the candidate leading after its trial cuts is
// finished, and kept when its outline follows the edges clearly better.
#include <limits>
#include <random>

#include "EngineFixture.h"
#include "ZORVSEContentScan.h"
#include "ZORVSEFramePair.h"

namespace {

// A 40 x 30 crop whose box reaches the crop's edge on `sides` (a ring of 10
// lines on the others): the box's columns are 10..29 or 0..29 / 10..39, its
// rows 10..19 or 0..19 / 10..29. The object (label 4) fills the columns
// x0..x1 of the rows y0..y1.
Image cornerCrop(int sides, int x0, int y0, int x1, int y1) {
    Image labels = makeImage(40, 30, 1, LABEL_BG);
    const int bx0 = (sides & kSideLeft) ? 0 : 10, bx1 = (sides & kSideRight) ? 39 : 29;
    const int by0 = (sides & kSideTop) ? 0 : 10, by1 = (sides & kSideBottom) ? 29 : 19;
    fillRect(labels, bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1, LABEL_PR_BG);
    if (x1 >= x0 && y1 >= y0) fillRect(labels, x0, y0, x1 - x0 + 1, y1 - y0 + 1, LABEL_PR_FG);
    return labels;
}

struct PairCase {
    const char* name;
    int sides;
    int x0, y0, x1, y1;  // the object
    int pair;            // the sides framePairSides names, 0 for none
};

class FramePairSidesTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(FramePairSidesTest, BothFrameLinesHeldByMoreThanATenth) {
    const PairCase c = GetParam();
    Image labels = cornerCrop(c.sides, c.x0, c.y0, c.x1, c.y1);
    const BoxLabels box = findBoxLabels(labels.get());
    ASSERT_EQ(ringlessSides(box), c.sides);
    EXPECT_EQ(framePairSides(labels.get(), box), c.pair);
}

// The right and bottom corner box spans columns 10..39 (30) and rows 10..29
// (20): the object's columns on the bottom line and rows on the right line.
constexpr int kRightBottom = kSideRight | kSideBottom;
INSTANTIATE_TEST_SUITE_P(
    Boxes, FramePairSidesTest,
    ::testing::Values(
        // 4 of 30 bottom columns, 3 of 20 right rows.
        PairCase{"SmallCorner", kRightBottom, 36, 27, 39, 29, kRightBottom},
        // 3 of 30 bottom columns: a tenth is not enough.
        PairCase{"TenthOfTheBottomLine", kRightBottom, 37, 10, 39, 29, 0},
        // 2 of 20 right rows.
        PairCase{"TenthOfTheRightLine", kRightBottom, 10, 28, 39, 29, 0},
        PairCase{"OffTheRightLine", kRightBottom, 12, 12, 30, 29, 0},
        PairCase{"LeftAndTop", kSideLeft | kSideTop, 0, 0, 19, 19, kSideLeft | kSideTop},
        PairCase{"OppositeSides", kSideLeft | kSideRight, 0, 12, 39, 19, kSideLeft | kSideRight},
        PairCase{"OneRinglessSide", kSideBottom, 10, 10, 29, 29, 0},
        PairCase{"ThreeRinglessSides", kSideLeft | kSideRight | kSideBottom, 0, 10, 39, 29, 0},
        PairCase{"NoObject", kRightBottom, 1, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FramePairCandidates, BandOnEverySideButBothThenEachRinglessSide) {
    EXPECT_EQ(framePairBandSides(kRightBottom, 0), kSideLeft | kSideTop);
    EXPECT_EQ(framePairBandSides(kRightBottom, 1), kSideLeft | kSideTop | kSideBottom);
    EXPECT_EQ(framePairBandSides(kRightBottom, 2), kSideLeft | kSideTop | kSideRight);
    EXPECT_EQ(framePairBandSides(kSideLeft | kSideRight, 1), kSideTop | kSideRight | kSideBottom);
}

TEST(FramePairJudge, SuspectOutlineLeadingTrialAndClearlyBetterCut) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(framePairSuspect(0.6f));
    EXPECT_FALSE(framePairSuspect(0.95f));
    EXPECT_FALSE(framePairSuspect(none));
    // (best so far, candidate's trial).
    EXPECT_TRUE(framePairTrialLeads(none, 0.5f));
    EXPECT_TRUE(framePairTrialLeads(0.7f, 0.75f));
    EXPECT_FALSE(framePairTrialLeads(0.7f, 0.7f));  // the earlier one stays
    EXPECT_FALSE(framePairTrialLeads(0.7f, none));
    EXPECT_FALSE(framePairTrialLeads(none, none));
    // (first, finished candidate): the gain is 0.04.
    EXPECT_TRUE(framePairCutWins(0.70f, 0.75f));
    EXPECT_FALSE(framePairCutWins(0.70f, 0.73f));
    EXPECT_FALSE(framePairCutWins(0.70f, none));
    EXPECT_FALSE(framePairCutWins(none, 0.9f));
}

TEST(FramePairOutline, TheFrameLinesDoNotCountAgainstTheOutline) {
    // A box that stops 3 lines short of the crop's right and bottom edges
    // (too few for a ring), and an object in its corner whose inner boundary
    // lies on strong gradients except along the box's last column and row.
    Image labels = makeImage(40, 30, 1, LABEL_BG);
    fillRect(labels, 10, 10, 27, 17, LABEL_PR_BG);
    fillRect(labels, 20, 15, 17, 12, LABEL_PR_FG);
    const BoxLabels box = findBoxLabels(labels.get());
    ASSERT_EQ(ringlessSides(box), kSideRight | kSideBottom);
    cv::Mat magnitude(30, 40, CV_32FC1, cv::Scalar(100.0f));
    magnitude.col(36).setTo(0.0f);
    magnitude.row(26).setTo(0.0f);
    EXPECT_FLOAT_EQ(ZORVSEHybrid::boundaryScore(labels.get(), magnitude, &box, ringlessSides(box)),
                    1.0f);
    EXPECT_LT(ZORVSEHybrid::boundaryScore(labels.get(), magnitude), 0.5f);
}

// A furred body lying into the picture's bottom right corner from
// (bodyX, bodyY) on (bands of five colours, one colour along the bottom
// edge) on a wall, with a sill of a colour the wall never shows below and
// beside it; the box reaches the right and bottom edges.
struct PairScene {
    Image picture, truth;
};

PairScene makePairScene(int w, int h, int bodyX = 170, int bodyY = 90) {
    PairScene s{makeImage(w, h, 3), makeImage(w, h, 1)};
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 8.0);
    const double wall[3] = {170, 160, 150}, sill[3] = {140, 150, 190};
    const double fur[5][3] = {
        {60, 120, 200}, {40, 60, 90}, {180, 200, 220}, {90, 150, 60}, {200, 90, 160}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool body = x >= bodyX && y >= bodyY;
            const double* c = !body      ? (y >= 130 ? sill : wall)
                              : y >= 205 ? fur[0]
                                         : fur[(y / 12) % 5];
            *s.truth.at(x, y) = body ? 255 : 0;
            for (int k = 0; k < 3; ++k) s.picture.at(x, y)[k] = toByte(c[k] + noise(rng));
        }
    return s;
}

class FramePairCut : public EngineTest {};

TEST_F(FramePairCut, BodyInTheCornerKeepsItsStripesWithoutTheRightBand) {
    // With the band on both sides, the right band's five fur colours teach
    // the background model the body's colours, and the cut loses the body's
    // stripes of two of them (9 % of the picture); without the band on the
    // right the cut is the body.
    const PairScene s = makePairScene(320, 240);
    for (const cv::Point corner : {cv::Point(100, 50), cv::Point(110, 60)}) {
        SCOPED_TRACE(corner);
        EXPECT_LT(boxCutError(s.picture.get(), s.truth.get(), corner.x, corner.y, 319, 239), 0.005);
    }
}

TEST_F(FramePairCut, NarrowBodyInTheCornerIsKeptWhole) {
    // A body 70 columns wide, which holds less than a third of the bottom
    // line: with the band on both sides the cut is wrong on more than a
    // quarter of the picture. One of the three candidates is the body.
    const PairScene s = makePairScene(320, 240, 250, 120);
    for (const cv::Point corner : {cv::Point(100, 50), cv::Point(100, 20), cv::Point(60, 20)}) {
        SCOPED_TRACE(corner);
        EXPECT_LT(boxCutError(s.picture.get(), s.truth.get(), corner.x, corner.y, 319, 239), 0.005);
    }
}

}  // namespace
