// The trial-result tests and the choice of the smoothness weight.
#include "EngineFixture.h"

namespace {

// 8-bit one-channel image with `value` on the rectangle (inclusive corners).
Image maskWithRect(int w, int h, int x1, int y1, int x2, int y2, int value = 255) {
    // Zero stays outside the rectangle. Both corners belong to it, so (20, 30) to (39, 69) covers
    // 20 x 40 = 800 pixels; the area figures in the tests below rest on this count.
    Image m = makeImage(w, h, 1, 0);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) *m.at(x, y) = static_cast<unsigned char>(value);
    return m;
}

// Inclusive corners of the painted rectangle and the answer boundaryTest must give for it.
struct BoundaryCase {
    int x1, y1, x2, y2;
    int expected;
};

class BoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

// On a side of 100 the fraction 0.15 is a band of 15 pixels. A left or top edge at 14 is inside
// the band and one at 15 is not; a right or bottom edge at 86 is inside and one at 85 is not. One
// side out of reach is enough for the answer 0, as the third and fourth cases show.
TEST_P(BoundaryTest, ExtentMustComeWithinTheFractionOfEveryBorder) {
    const BoundaryCase c = GetParam();
    ZORVSEHybrid hybrid;
    Image m = maskWithRect(100, 100, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(hybrid.boundaryTest(m.get(), 0.15f), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Squares, BoundaryTest,
                         ::testing::Values(BoundaryCase{14, 14, 86, 86, 1},
                                           BoundaryCase{15, 15, 86, 86, 0},
                                           BoundaryCase{14, 14, 85, 86, 0},
                                           BoundaryCase{14, 14, 86, 85, 0},
                                           BoundaryCase{0, 0, 99, 99, 1}));

// Without object pixels there is no extent to compare with the borders; the answer must still be
// 0.
TEST(BoundaryTestEmpty, EmptyMaskDoesNotTouch) {
    ZORVSEHybrid hybrid;
    Image m = makeImage(100, 100, 1, 0);
    EXPECT_EQ(hybrid.boundaryTest(m.get(), 0.15f), 0);
}

// The crop: a uniform grey field with a uniform blue square (20..39) and a
// checkerboard patch (60..79) on rows 30..69.
class TrialResults : public ::testing::Test {
  protected:
    // Declared first and so destroyed last, after the images whose raw pointers it is given.
    ZORVSEHybrid hybrid;
    Image crop;
    Image labels[3];

    void SetUp() override {
        crop = makePicture(100, 100, [](int x, int y, int c) {
            if (y >= 30 && y < 70 && x >= 20 && x < 40) return c == 0 ? 200 : 30;
            if (y >= 30 && y < 70 && x >= 60 && x < 80) return (x + y) % 2 ? 250 : 0;
            return 120;
        });
        hybrid.m_cropSrcImage = crop.get();
    }
    // The hybrid only borrows its images. Those set from locals of a test body are already gone
    // when this runs, so the pointers are overwritten and not followed.
    void TearDown() override {
        hybrid.m_cropSrcImage = nullptr;
        for (IplImage*& l : hybrid.m_iterLabels) l = nullptr;
        hybrid.m_cropInitLabel = hybrid.m_cropLabelImage = nullptr;
    }
    // Label image of background (1) with probable foreground on the rectangle.
    static Image object(int x1, int y1, int x2, int y2) {
        // The rectangle is painted first, so the pixels still 0 are exactly the ones outside it
        // and can be turned into background.
        Image l = maskWithRect(100, 100, x1, y1, x2, y2, LABEL_PR_FG);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (*l.at(x, y) == 0) *l.at(x, y) = LABEL_BG;
        return l;
    }
    // Gives the index of the chosen trial, or -1 when none is trusted. The weights stand in the
    // same order as the results.
    int choose() {
        IplImage* results[3] = {labels[0].get(), labels[1].get(), labels[2].get()};
        float weights[3] = {50.0f, 13.513f, 8.0f};
        return hybrid.optimalLamda(results, weights);
    }
};

// Answer 1 accepts and 2 rejects. The first mask follows the border of the blue square exactly.
// The second runs 3 pixels outside the checkerboard (57 = 60 - 3, 82 = 79 + 3), so its outline
// crosses only flat grey, however strong the contrast inside it. An empty mask has no outline to
// reject and is accepted.
TEST_F(TrialResults, IntensityTestAcceptsAnOutlineOnAnEdgeAndRejectsOneInsideFlatColour) {
    Image square = maskWithRect(100, 100, 20, 30, 39, 69);
    EXPECT_EQ(hybrid.intensityTest(square.get()), 1);
    Image around = maskWithRect(100, 100, 57, 27, 82, 72);
    EXPECT_EQ(hybrid.intensityTest(around.get()), 2);
    Image empty = makeImage(100, 100, 1, 0);
    EXPECT_EQ(hybrid.intensityTest(empty.get()), 1);
}

// Rejection by the intensity test answers 0, not the -1 that stands for untrusted areas. Each mask
// has 26 x 46 = 1196 pixels.
TEST_F(TrialResults, AllRejectedGivesTheFirst) {
    for (Image& l : labels) l = object(57, 27, 82, 72);
    EXPECT_EQ(choose(), 0);
}

TEST_F(TrialResults, AmongTouchingResultsTheSmallerAreaWins) {
    // On a flat crop every result is accepted.
    cvSet(crop.get(), cvScalarAll(120));
    // The areas are 96 x 96 = 9216, 90 x 90 = 8100 and 800 pixels. The third is the smallest but
    // stays far from the borders, so index 1 shows that the comparison is made among the touching
    // results only.
    labels[0] = object(2, 2, 97, 97);
    labels[1] = object(5, 5, 94, 94);
    labels[2] = object(20, 30, 39, 69);
    EXPECT_EQ(choose(), 1);
}

// The other two have 70 and 36 pixels, so 99 is the largest area and still too small. The answer
// -1 is what sends the fourth cut to its fallback.
TEST_F(TrialResults, SmallLargestAreaTrustsNone) {
    labels[0] = object(20, 30, 28, 40);  // 9 x 11 = 99 pixels
    labels[1] = object(20, 30, 29, 36);
    labels[2] = object(20, 30, 25, 35);
    EXPECT_EQ(choose(), -1);
}

TEST_F(TrialResults, SpreadOfAreasPicksLastOrBeforeLast) {
    // Areas 800, 800, 800: no spread, the one before the last.
    for (Image& l : labels) l = object(20, 30, 39, 69);
    EXPECT_EQ(choose(), 1);
    // Areas 800, 100, 800 (a tenth of the square): spread 0.5, the last.
    labels[1] = object(20, 30, 29, 39);
    labels[2] = object(20, 30, 39, 69);
    EXPECT_EQ(choose(), 2);
    // Only the last is accepted.
    labels[0] = object(57, 27, 82, 72);
    // The last result is still the 800-pixel square from the step above. The two rejected ones
    // take no part in the choice, so it wins without any spread to judge.
    labels[1] = object(57, 27, 82, 72);
    EXPECT_EQ(choose(), 2);
}

// Works in place on a mask of ones: kept pixels become 255, dropped ones 0, and the return value
// is the number of pixels kept, here 1000 + 710.
TEST(LargeComponents, KeepsEveryComponentAboveSeventyPercentOfTheLargest) {
    // 1000 and 710 pixels: both stay (limit 700).
    Image m = maskWithRect(200, 100, 0, 0, 9, 99, 1);
    for (int y = 0; y < 71; ++y)
        for (int x = 50; x < 60; ++x) *m.at(x, y) = 1;
    *m.at(150, 50) = 1;  // a single pixel goes
    EXPECT_EQ(ZORVSEHybrid::keepLargeComponents(m.get()), 1710);
    EXPECT_EQ(*m.at(55, 10), 255);
    EXPECT_EQ(*m.at(150, 50), 0);
    // 1000 and 700: only the first.
    Image n = maskWithRect(200, 100, 0, 0, 9, 99, 1);
    // Now 70 rows of 10 pixels, exactly the limit of 0.7 x 1000. The component goes, so it has to
    // exceed the limit, not just reach it.
    for (int y = 0; y < 70; ++y)
        for (int x = 50; x < 60; ++x) *n.at(x, y) = 1;
    EXPECT_EQ(ZORVSEHybrid::keepLargeComponents(n.get()), 1000);
    EXPECT_EQ(*n.at(55, 10), 0);
    EXPECT_EQ(*n.at(5, 10), 255);
}

TEST(LargeComponents, ComponentsFromTheTwoHundredFiftyFourthOnCountAsOne) {
    // 300 single pixels plus one 4-pixel block numbered last: the single
    // pixels numbered 255 and on share one count with the block.
    Image m = makeImage(100, 100, 1, 0);
    // Steps of two leave a gap around each pixel, so none join even at corners. Fifty fit in a row
    // and six rows hold all 300, well above the block, which a scan from the top meets last. The
    // shared count is 51 and its limit 35.7, so the singles with a number of their own, one pixel
    // each, are dropped.
    int placed = 0;
    for (int y = 0; y < 60 && placed < 300; y += 2)
        for (int x = 0; x < 100 && placed < 300; x += 2, ++placed) *m.at(x, y) = 1;
    for (int y = 90; y < 92; ++y)
        for (int x = 90; x < 92; ++x) *m.at(x, y) = 1;
    // 253 singles get numbers 2..254, the rest (47 singles and the block) 255.
    EXPECT_EQ(ZORVSEHybrid::keepLargeComponents(m.get()), 47 + 4);
}

TEST_F(TrialResults, SwitchSetsTrialWeightsAndResetsLabels) {
    Image init = object(20, 30, 39, 69);
    Image current = makeImage(100, 100, 1, 3);
    hybrid.m_cropInitLabel = init.get();
    hybrid.m_cropLabelImage = current.get();
    ZORVSEMarker::m_isGreyScale = false;
    const double colour[3] = {50.0, 13.0, 8.0};
    for (int i = 0; i < 3; ++i) {
        // Filled with 3 again before each call; otherwise the copy made by the previous trial
        // would satisfy the comparison with the initial labels.
        cvSet(current.get(), cvScalarAll(3));
        EXPECT_EQ(hybrid.parallelLamdaSwtich(i), i == 0 ? 0 : 2);
        EXPECT_EQ(hybrid.m_lambda, colour[i]);
        EXPECT_EQ(cvNorm(init.get(), current.get(), CV_L1), 0.0);
    }
    // The flag is static and outlives the test, so it is put back to false further down.
    ZORVSEMarker::m_isGreyScale = true;
    const double grey[3] = {15.0, 10.0, 7.0};
    for (int i = 0; i < 3; ++i) {
        hybrid.parallelLamdaSwtich(i);
        EXPECT_EQ(hybrid.m_lambda, grey[i]);
    }
    ZORVSEMarker::m_isGreyScale = false;
    // Indices past the fourth cut must leave the weight alone; 21.0 is none of the trial weights,
    // so a change would show.
    hybrid.m_lambda = 21.0;
    EXPECT_EQ(hybrid.parallelLamdaSwtich(4), 1);
    EXPECT_EQ(hybrid.parallelLamdaSwtich(7), 1);
    EXPECT_EQ(hybrid.m_lambda, 21.0);
}

// Index 3 runs the choice over the stored trial results, then copies the winner's labels into the
// current label image. The trial itself ran with 13.0, but the fourth cut takes 13.513.
TEST_F(TrialResults, FourthCutTakesTheChosenResultWithItsUnroundedWeight) {
    Image init = object(20, 30, 39, 69);
    Image current = makeImage(100, 100, 1, 3);
    hybrid.m_cropInitLabel = init.get();
    hybrid.m_cropLabelImage = current.get();
    ZORVSEMarker::m_isGreyScale = false;
    // Only trial 1 is accepted.
    labels[0] = object(57, 27, 82, 72);
    labels[1] = object(20, 30, 39, 69);
    labels[2] = object(57, 27, 82, 72);
    for (int k = 0; k < 3; ++k) hybrid.m_iterLabels[k] = labels[k].get();
    EXPECT_EQ(hybrid.parallelLamdaSwtich(3), 1);
    // The weight passes through a float, so the expected value must be the float widened to
    // double; the double literal 13.513 would differ in its last digits.
    EXPECT_EQ(hybrid.m_lambda, static_cast<double>(13.513f));
    EXPECT_EQ(cvNorm(labels[1].get(), current.get(), CV_L1), 0.0);

    // None trusted: the fallback weight and the initial labels, models kept.
    labels[0] = object(20, 30, 25, 35);
    labels[1] = object(20, 30, 25, 35);
    labels[2] = object(20, 30, 25, 35);
    // The labels were assigned anew, so their raw pointers are fetched again. Each has only 6 x 6
    // = 36 pixels, too few to be trusted.
    for (int k = 0; k < 3; ++k) hybrid.m_iterLabels[k] = labels[k].get();
    EXPECT_EQ(hybrid.parallelLamdaSwtich(3), 2);
    EXPECT_EQ(hybrid.m_lambda, 4.0);
    EXPECT_EQ(cvNorm(init.get(), current.get(), CV_L1), 0.0);
    // Same labels, grey flag set: only the fallback weight changes, from 4.0 to 3.0.
    ZORVSEMarker::m_isGreyScale = true;
    hybrid.parallelLamdaSwtich(3);
    EXPECT_EQ(hybrid.m_lambda, 3.0);
    ZORVSEMarker::m_isGreyScale = false;
}

}  // namespace
