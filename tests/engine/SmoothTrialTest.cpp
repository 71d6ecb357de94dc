// The smoothest trial of a first box, against the choice by areas alone.
#include "EngineFixture.h"
#include "ZORVSESmoothTrial.h"

namespace {

// The crop: a blue square (20..39, 30..69) on a flat grey field. Trial labels
// are background (1) with probable foreground on rectangles (inclusive).
class SmoothTrial : public ::testing::Test {
  protected:
    ZORVSEHybrid hybrid;
    Image crop = makePicture(100, 100, [](int x, int y, int c) {
        if (y >= 30 && y < 70 && x >= 20 && x < 40) return c == 0 ? 200 : 30;
        return 120;
    });
    Image trials[3];
    Image init = makeImage(100, 100, 1, LABEL_PR_FG);
    Image current = makeImage(100, 100, 1, LABEL_PR_FG);
    bool wasGrey = ZORVSEMarker::m_isGreyScale;

    static Image object(int x1, int y1, int x2, int y2) {
        Image l = makeImage(100, 100, 1, LABEL_BG);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) *l.at(x, y) = LABEL_PR_FG;
        return l;
    }
    void TearDown() override {
        hybrid.m_cropSrcImage = hybrid.m_cropInitLabel = hybrid.m_cropLabelImage = nullptr;
        for (IplImage*& l : hybrid.m_iterLabels) l = nullptr;
        ZORVSEMarker::m_isGreyScale = wasGrey;
    }
    // Runs the choice after the three trials; the index of the trial whose
    // labels and weight it kept.
    int kept(bool firstBox) {
        ZORVSEMarker::m_isGreyScale = false;
        hybrid.m_cropSrcImage = crop.get();
        hybrid.m_cropInitLabel = init.get();
        hybrid.m_cropLabelImage = current.get();
        for (int k = 0; k < 3; ++k) hybrid.m_iterLabels[k] = trials[k].get();
        hybrid.m_firstBox = firstBox;
        EXPECT_EQ(hybrid.parallelLamdaSwtich(3), 1);
        const double weights[3] = {50.0, 13.513f, 8.0};
        for (int k = 0; k < 3; ++k)
            if (hybrid.m_lambda == weights[k]) {
                EXPECT_EQ(cvNorm(current.get(), trials[k].get(), CV_L1), 0.0) << "trial " << k;
                return k;
            }
        ADD_FAILURE() << "weight " << hybrid.m_lambda;
        return -1;
    }
};

TEST_F(SmoothTrial, TheSquareWinsOverTrialsThatKeptFlatBackground) {
    // The low weights kept the square and as much of the field beside it:
    // their outline runs half through flat grey.
    trials[0] = object(20, 30, 39, 69);
    trials[1] = object(20, 30, 59, 69);
    trials[2] = object(20, 30, 59, 69);
    EXPECT_EQ(kept(false), 1);  // by areas alone, the one before the last
    EXPECT_EQ(kept(true), 0);
}

TEST_F(SmoothTrial, ASliverALargerObjectOrAnEqualOutlineLeaveTheChoice) {
    // The smoothest trial kept a corner of the square only: its outline is
    // half on the edge, but it is no object.
    trials[0] = object(20, 30, 29, 39);
    trials[1] = object(20, 30, 59, 69);
    trials[2] = object(20, 30, 59, 69);
    const int byAreas = kept(false);
    EXPECT_NE(byAreas, 0);
    EXPECT_EQ(kept(true), byAreas);
    // The smoothest trial follows the square's edges where the others stop
    // inside it, but it holds more than the chosen trial: a smoothest trial
    // only ever wins by taking away.
    trials[0] = object(20, 30, 39, 69);
    trials[1] = object(20, 30, 34, 69);
    trials[2] = object(20, 30, 34, 69);
    const int byAreasSmaller = kept(false);
    EXPECT_NE(byAreasSmaller, 0);
    EXPECT_EQ(kept(true), byAreasSmaller);
    // Three equal results: no trial follows the edges better.
    for (Image& t : trials) t = object(20, 30, 59, 69);
    EXPECT_EQ(kept(true), 1);
}

}  // namespace
