// The cleanest trial of a first box, against the choice by areas alone.
#include <vector>

#include "EngineFixture.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSESmoothTrial.h"

namespace {

// The crop: a blue square (20..39, 30..69) on a flat grey field, the box
// (10..89) inside a 10-pixel ring of background. Trial labels are background
// (1) with probable foreground on rectangles (inclusive).
class SmoothTrial : public ::testing::Test {
  protected:
    ZORVSEHybrid hybrid;
    Image crop = makePicture(100, 100, [](int x, int y, int c) {
        if (y >= 30 && y < 70 && x >= 20 && x < 40) return c == 0 ? 200 : 30;
        return 120;
    });
    Image trials[3];
    Image init = boxInRing();
    Image current = makeImage(100, 100, 1, LABEL_PR_FG);
    bool wasGrey = ZORVSEMarker::m_isGreyScale;

    static Image boxInRing() {
        Image l = makeImage(100, 100, 1, LABEL_BG);
        addTo(l, 10, 10, 89, 89);
        return l;
    }
    static Image object(int x1, int y1, int x2, int y2) {
        Image l = makeImage(100, 100, 1, LABEL_BG);
        addTo(l, x1, y1, x2, y2);
        return l;
    }
    static void addTo(Image& l, int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) *l.at(x, y) = LABEL_PR_FG;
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

TEST_F(SmoothTrial, ALowerWeightThatTakesTheFlatFieldAwayWins) {
    // The smoothest trial ran on over the field and is larger than the
    // chosen one; the lowest weight kept the square alone.
    trials[0] = object(20, 30, 79, 69);
    trials[1] = object(20, 30, 59, 69);
    trials[2] = object(20, 30, 39, 69);
    EXPECT_EQ(kept(false), 1);
    EXPECT_EQ(kept(true), 2);
}

TEST_F(SmoothTrial, ASmallOutlineGainWinsOnlyWithTheColourModelsBehindIt) {
    // Both hold a strip of the flat field beside the square; the smoothest
    // trial's strip is narrower, so its outline scores a little better (by
    // less than the gain that wins alone) and its object is a little smaller.
    trials[0] = object(20, 30, 39, 69);
    addTo(trials[0], 40, 30, 41, 51);
    trials[1] = object(20, 30, 39, 69);
    addTo(trials[1], 40, 30, 43, 49);
    trials[2] = object(20, 30, 39, 69);
    addTo(trials[2], 40, 30, 43, 49);
    const int areas[3] = {844, 880, 880};
    IplImage* const labels[3] = {trials[0].get(), trials[1].get(), trials[2].get()};
    struct Case {
        double smoothEvidence;  // the chosen trial's is 0
        int kept;
    };
    for (const Case& c : {Case{0.0, 1}, Case{0.4, 1}, Case{0.6, 0}, Case{-3.0, 1}}) {
        int asked = 0;
        const auto evidence = [&](const IplImage* l) {
            ++asked;
            return l == labels[0] ? c.smoothEvidence : 0.0;
        };
        EXPECT_EQ(preferCleanerTrial(crop.get(), labels, areas, 1, evidence), c.kept)
            << "evidence " << c.smoothEvidence;
        EXPECT_GE(asked, 2);
    }
    // Without the outline gain the colours do not count.
    const int equalAreas[3] = {880, 880, 880};
    IplImage* const same[3] = {trials[1].get(), trials[1].get(), trials[2].get()};
    EXPECT_EQ(preferCleanerTrial(crop.get(), same, equalAreas, 1,
                                 [&](const IplImage* l) { return l == same[0] ? 9.0 : 0.0; }),
              1);
}

TEST_F(SmoothTrial, TheObjectEvidenceIsHighOnTheObjectsColours) {
    // Models trained on the square's colours (object) and the field's
    // (background): the square's pixels count for the object, the field's
    // against it, a mixture in between.
    ZORVSEMarker::m_isGreyScale = false;
    hybrid.m_cropSrcImage = crop.get();
    std::vector<pixelVal> fg, bg;
    for (int i = 0; i < 50; ++i) {
        fg.push_back({200.0 + i % 5, 30.0 + i % 3, 30.0 + i % 7});
        bg.push_back({120.0 + i % 5, 120.0 + i % 3, 120.0 + i % 7});
    }
    initModel(fg, hybrid.m_fgModel, 10);
    initModel(bg, hybrid.m_bgModel, 10);
    hybrid.m_fgModel.setInverseCovariance();
    hybrid.m_bgModel.setInverseCovariance();
    const double square = hybrid.objectEvidence(object(20, 30, 39, 69).get());
    const double field = hybrid.objectEvidence(object(60, 0, 99, 99).get());
    const double both = hybrid.objectEvidence(object(20, 30, 59, 69).get());
    EXPECT_GT(square, 5.0);
    EXPECT_LT(field, -5.0);
    EXPECT_NEAR(both, (square + field) / 2, 1e-6);
    EXPECT_EQ(hybrid.objectEvidence(makeImage(100, 100, 1, LABEL_BG).get()), 0.0);
}

}  // namespace
