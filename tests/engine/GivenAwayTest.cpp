// What a smoother trial gave away is learned as background by the refining
// cuts' models, for a first box with background all round.
#include "EngineFixture.h"
#include "ZORVSEGivenAway.h"

namespace {

// 60 x 40 labels: background (1) with probable foreground on rectangles.
struct Rect {
    int x, y, w, h;
};

Image trialLabels(std::initializer_list<Rect> objects) {
    Image l = makeImage(60, 40, 1, LABEL_BG);
    for (const Rect& r : objects) fillRect(l, r.x, r.y, r.w, r.h, LABEL_PR_FG);
    return l;
}

// The object (20 x 20 = 400 pixels) and a patch of background beside it
// (10 x 10) that the lower weights kept.
constexpr Rect kObject{10, 10, 20, 20}, kPatch{30, 15, 10, 10}, kSliver{10, 10, 10, 8};

struct GivenAwayCase {
    const char* name;
    int chosen;
    std::vector<Rect> smoothest, middle;  // trials 0 and 1; trial 2 is object and patch
    int changed;                          // probable foreground made background
};

class GivenAway : public ::testing::TestWithParam<GivenAwayCase> {};

TEST_P(GivenAway, WhatACredibleSmootherTrialLeftOutIsLearnedAsBackground) {
    const GivenAwayCase c = GetParam();
    Image trials[3] = {makeImage(60, 40, 1, LABEL_BG), makeImage(60, 40, 1, LABEL_BG),
                       trialLabels({kObject, kPatch})};
    for (const Rect& r : c.smoothest) fillRect(trials[0], r.x, r.y, r.w, r.h, LABEL_PR_FG);
    for (const Rect& r : c.middle) fillRect(trials[1], r.x, r.y, r.w, r.h, LABEL_PR_FG);
    // The labels the models learn from: the chosen trial's, with a pixel of
    // the patch the user marked object.
    Image labels(cvCloneImage(trials[c.chosen].get()));
    *labels.at(35, 20) = LABEL_FG;
    IplImage* const views[3] = {trials[0].get(), trials[1].get(), trials[2].get()};
    Image taught(givenAwayAsBackground(labels.get(), views, c.chosen));
    if (c.changed == 0) {
        EXPECT_EQ(taught.get(), nullptr);
        return;
    }
    ASSERT_NE(taught.get(), nullptr);
    int changed = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const int before = *labels.at(x, y), after = *taught.at(x, y);
            if (before == after) continue;
            EXPECT_EQ(before, LABEL_PR_FG) << x << ", " << y;
            EXPECT_EQ(after, LABEL_PR_BG) << x << ", " << y;
            ++changed;
        }
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(*taught.at(35, 20), LABEL_FG) << "definite labels stay";
    EXPECT_EQ(*taught.at(20, 20), LABEL_PR_FG) << "the object all trials hold stays";
}

INSTANTIATE_TEST_SUITE_P(
    Trials, GivenAway,
    ::testing::Values(
        // The smoothest trial left the patch out: its 99 unmarked pixels.
        GivenAwayCase{"SmoothestLeftThePatchOut", 2, {kObject}, {kObject, kPatch}, 99},
        GivenAwayCase{"MiddleLeftThePatchOut", 2, {kObject, kPatch}, {kObject}, 99},
        GivenAwayCase{"ChosenMiddleAgainstTheSmoothest", 1, {kObject}, {kObject, kPatch}, 99},
        // A smoother trial that kept a sliver (80 of 500 pixels) says nothing.
        GivenAwayCase{"SliverIsNoEvidence", 2, {kSliver}, {kObject, kPatch}, 0},
        GivenAwayCase{"EveryTrialAgrees", 2, {kObject, kPatch}, {kObject, kPatch}, 0},
        GivenAwayCase{"SmoothestChosen", 0, {kObject}, {kObject, kPatch}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a box with background on every side of it: where the box reaches the
// frame, the smoother trial may have lost the object the frame cuts.
class GivenAwayRing : public EngineTest {};

TEST_F(GivenAwayRing, OnlyABoxWithBackgroundAllRoundDoubtsWhatWasGivenAway) {
    const Scene scene = makeScene(160, 120, false, true);
    load(scene.picture.get());
    engine->setLabelImage(setBoxGesture(scene.x1, scene.y1, scene.x2, scene.y2));
    Image inside(engine->segment());
    ASSERT_NE(inside.get(), nullptr);
    EXPECT_TRUE(engine->m_ringComplete);
    load(scene.picture.get());
    engine->setLabelImage(setBoxGesture(scene.x1, scene.y1, 159, scene.y2));
    Image reaching(engine->segment());
    ASSERT_NE(reaching.get(), nullptr);
    EXPECT_FALSE(engine->m_ringComplete);
}

}  // namespace
