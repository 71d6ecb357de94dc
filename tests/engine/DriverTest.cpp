// The five-cut schedule, the result mask and cancellation.
#include "EngineFixture.h"
#include "LogCapture.h"
#include "ZORVSEGraph.h"

namespace {

// The sizes are compared first because cvNorm raises an error on images of different sizes; &&
// stops before it is reached. An L1 norm of 0 means that no byte differs.
bool sameImage(const IplImage* a, const IplImage* b) {
    return a->width == b->width && a->height == b->height && cvNorm(a, b, CV_L1) == 0.0;
}

// Builds the engine directly instead of through the fixture, so the values checked are those the
// constructor leaves, before a picture or a gesture has touched them.
TEST(EngineRecord, NewEngineIsEmpty) {
    ZORVSEHybrid hybrid;
    EXPECT_EQ(hybrid.m_graph, nullptr);
    EXPECT_EQ(hybrid.m_beta, 0.0);
    EXPECT_EQ(hybrid.m_imageWidth, 0);
    EXPECT_EQ(hybrid.m_imageHeight, 0);
    EXPECT_EQ(hybrid.m_nlinkWeights, nullptr);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(hybrid.m_fgModel.m_weight[k], 0.0);
        EXPECT_EQ(hybrid.m_bgModel.m_weight[k], 0.0);
    }
}

class Driver : public EngineTest {
  protected:
    Scene scene;
    // Leaves the engine ready for a first box cut. The scene stays in the member, so a test can
    // derive a second gesture from its corners, as the cancellation test does.
    void loadScene(int w, int h, bool grey, bool twoTone = true) {
        scene = makeScene(w, h, grey, twoTone);
        load(scene.picture.get());
        engine->setLabelImage(setBoxGesture(scene.x1, scene.y1, scene.x2, scene.y2));
    }
    // The scene with a third of its pixels, in blobs, pulled halfway to the
    // other side's colour: the models and the weight then move the cut from
    // one step to the next.
    void loadAmbiguousScene() {
        scene = makeScene(320, 240, false, true);
        // The fixed seed picks the same blocks on every call.
        // ResolvedCutsLabelAsCutsOnFreshNetworks depends on this: it loads the scene again for
        // each run and compares the labels between runs.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> pick(0, 2);
        for (int by = 0; by < 240; by += 6)
            for (int bx = 0; bx < 320; bx += 6) {
                if (pick(rng) != 0) continue;
                // The pixel at offset (3, 3) decides the side for the whole 6 x 6 block, even
                // where the outline crosses it. The clamp matters in the last column of blocks: it
                // starts at 318, and 321 would lie outside the 320 columns.
                const bool inside = *scene.truth.at(std::min(bx + 3, 319), std::min(by + 3, 239));
                const int other[3] = {inside ? 150 : 60, inside ? 90 : 170, inside ? 40 : 220};
                for (int y = by; y < std::min(by + 6, 240); ++y)
                    for (int x = bx; x < std::min(bx + 6, 320); ++x)
                        for (int c = 0; c < 3; ++c) {
                            unsigned char& v = scene.picture.at(x, y)[c];
                            // Integer mean of the old value and the other side's: 60 pulled
                            // towards 150 becomes 105.
                            v = static_cast<unsigned char>((v + other[c]) / 2);
                        }
            }
        load(scene.picture.get());
        engine->setLabelImage(setBoxGesture(scene.x1, scene.y1, scene.x2, scene.y2));
    }
};

// Runs the steps by hand, in the order prepareModels, cutOnce, keepTrialLabels, so that the state
// between them can be checked.
TEST_F(Driver, TrialCutsUseTruncatedWeightsAndSnapshotsAreTakenAfterCutsOneToThree) {
    loadScene(320, 240, false);
    ASSERT_FALSE(ZORVSEMarker::m_isHomogenous);
    ASSERT_TRUE(engine->readyToSegment());
    ASSERT_TRUE(engine->beginSegmentation());
    ZORVSEHybrid::CutSchedule schedule;
    std::vector<pixelVal> fg, bg;
    std::vector<Image> after;
    const double trialWeights[3] = {50.0, 13.0, 8.0};
    for (int i = 0; i < 5; ++i) {
        engine->prepareModels(i, schedule, fg, bg);
        // Checked between prepareModels and cutOnce: at that point the weight is set and the
        // working labels are the initial ones again, so no trial cut starts from the labels of the
        // one before it.
        if (i < 3) {
            EXPECT_EQ(engine->m_lambda, trialWeights[i]) << "cut " << i + 1;
            EXPECT_TRUE(sameImage(engine->m_cropLabelImage, engine->m_cropInitLabel));
        }
        if (i == 0) {
            EXPECT_EQ(schedule.switchFlag, 1) << "the scene's background is not homogeneous";
        }
        engine->cutOnce();
        engine->keepTrialLabels(i);
        after.emplace_back(cvCloneImage(engine->m_cropLabelImage));
    }
    // Compared only after the fifth cut, so a snapshot that cut four or five overwrote, or that
    // shared its pixels with the working labels, would show up here.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameImage(engine->m_iterLabels[k], after[k].get()));
    // The test began the segmentation itself, so it must also end it; the timer, the network and
    // the snapshots have to be gone afterwards.
    engine->clearMemory();
    EXPECT_EQ(g_cancelTimer, nullptr);
    EXPECT_EQ(engine->m_graph, nullptr);
    EXPECT_EQ(engine->m_iterLabels[0], nullptr);
}

// The later cuts re-solve the last cut's residual network (n-links raised,
// terminal links moved, a lower weight as scaled terminal links); each must
// label as a network built afresh for it would, on the trial path and on the
// homogeneous one.
TEST_F(Driver, ResolvedCutsLabelAsCutsOnFreshNetworks) {
    for (bool homogeneous : {false, true}) {
        SCOPED_TRACE(homogeneous ? "homogeneous" : "trial weights");
        // labels[0] holds the cuts that may reuse the network, labels[1] those that build it anew,
        // one image per cut, so a mismatch names the cut where the two part.
        std::vector<Image> labels[2];
        for (int fresh = 0; fresh < 2; ++fresh) {
            loadAmbiguousScene();
            // Set by hand after loading and before the first prepareModels, so the same picture
            // goes through both schedules.
            ZORVSEMarker::m_isHomogenous = homogeneous;
            ASSERT_TRUE(engine->beginSegmentation());
            ZORVSEHybrid::CutSchedule schedule;
            std::vector<pixelVal> fg, bg;
            for (int i = 0; i < 5; ++i) {
                engine->prepareModels(i, schedule, fg, bg);
                // Reset before every cut, after prepareModels has chosen the new weight; a single
                // reset before the loop would cover the first cut only.
                if (fresh == 1) engine->m_graphLambda = 0.0;  // build anew
                engine->cutOnce();
                engine->keepTrialLabels(i);
                labels[fresh].emplace_back(cvCloneImage(engine->m_cropLabelImage));
            }
            engine->clearMemory();
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(sameImage(labels[0][i].get(), labels[1][i].get())) << "cut " << i + 1;
    }
}

TEST_F(Driver, ResultOfAnUnscaledPictureIsPushedIntoTheHistory) {
    loadScene(320, 240, false);
    ASSERT_EQ(g_imageResizeFactor, 1.0f);
    Image result(engine->segment());
    ASSERT_NE(result.get(), nullptr);
    EXPECT_EQ(result.p->width, 320);
    // The two counts add up to 76800 only if the mask holds nothing but 0 and 255.
    EXPECT_EQ(countValue(result.get(), 0) + countValue(result.get(), 255), 320 * 240);
    Image shown(ZORVSEManageUndoRedo::prevMask());
    ASSERT_NE(shown.get(), nullptr);
    EXPECT_TRUE(sameImage(shown.get(), result.get()));
    // The final labels are back in the label image, 3 or 4 or hard.
    EXPECT_EQ(countValue(ZORVSEMarker::m_labelImage, LABEL_UNKNOWN), 0);
    EXPECT_EQ(engine->m_cropSrcImage, nullptr);
    EXPECT_EQ(engine->m_graph, nullptr);
    EXPECT_EQ(g_cancelTimer, nullptr);
}

TEST_F(Driver, ScaledPictureResultHasTheOriginalSize) {
    loadScene(640, 480, false);
    Image result(engine->segment());
    ASSERT_NE(result.get(), nullptr);
    EXPECT_EQ(result.p->width, 640);
    EXPECT_EQ(result.p->height, 480);
    // A value between 0 and 255, such as interpolation gives when a mask is enlarged, would leave
    // the sum short of 307200.
    EXPECT_EQ(countValue(result.get(), 0) + countValue(result.get(), 255), 640 * 480);
}

TEST_F(Driver, CancelledSegmentationReturnsNullAndLeavesTheHistory) {
    loadScene(320, 240, false);
    Image first(engine->segment());
    ASSERT_NE(first.get(), nullptr);
    const int32_t top = ZORVSEManageUndoRedo::m_top, current = ZORVSEManageUndoRedo::m_current;

    // The left side moves 20 pixels inwards, so the cancelled request differs from the finished
    // one.
    engine->setLabelImage(setBoxGesture(scene.x1 + 20, scene.y1, scene.x2, scene.y2));
    // Copied after the gesture and before the cut: the gesture's own change to the labels is meant
    // to stay, and only changes by segment() would show.
    Image labelsBefore(cvCloneImage(ZORVSEMarker::m_labelImage));
    ZORVSEMarker::m_exitApp = true;
    LogCapture log;
    EXPECT_EQ(engine->segment(), nullptr);
    // The flag is static and outlives the engine's call; left set, it would cancel later requests
    // too.
    ZORVSEMarker::m_exitApp = false;
    EXPECT_TRUE(log.contains("E/Error: Segmentation canceled due to timeout"));
    EXPECT_EQ(ZORVSEManageUndoRedo::m_top, top);
    EXPECT_EQ(ZORVSEManageUndoRedo::m_current, current);
    Image shown(ZORVSEManageUndoRedo::prevMask());
    ASSERT_NE(shown.get(), nullptr);
    EXPECT_TRUE(sameImage(shown.get(), first.get()));
    EXPECT_TRUE(sameImage(labelsBefore.get(), ZORVSEMarker::m_labelImage));
    EXPECT_EQ(engine->m_cropLabelImage, nullptr);
    EXPECT_EQ(engine->m_iterLabels[0], nullptr);
    EXPECT_EQ(engine->m_graph, nullptr);
    EXPECT_EQ(g_cancelTimer, nullptr);
}

TEST_F(Driver, HomogeneousBackgroundKeepsWeightFiftyAndUpdatesEveryCut) {
    loadScene(320, 240, false);
    ZORVSEMarker::m_isHomogenous = true;
    ASSERT_TRUE(engine->beginSegmentation());
    ZORVSEHybrid::CutSchedule schedule;
    std::vector<pixelVal> fg, bg;
    for (int i = 0; i < 5; ++i) {
        engine->prepareModels(i, schedule, fg, bg);
        EXPECT_EQ(schedule.switchFlag, 0);
        EXPECT_EQ(schedule.modelCode, ZORVSEHybrid::kUpdateModels);
        EXPECT_EQ(engine->m_lambda, 50.0);
        EXPECT_EQ(ZORVSEMarker::m_noiseLevel, 0.1);
        engine->cutOnce();
        engine->keepTrialLabels(i);
    }
    EXPECT_TRUE(ZORVSEMarker::m_isHomogenous);
    // Ends the hand-driven run before segment() starts one of its own, which must arrive at the
    // same weight.
    engine->clearMemory();
    Image result(engine->segment());
    EXPECT_NE(result.get(), nullptr);
    EXPECT_EQ(engine->m_lambda, 50.0);
}

TEST_F(Driver, HomogeneousFlagWinsOverTheCriterion) {
    loadScene(320, 240, false);
    ASSERT_TRUE(engine->beginSegmentation());
    ZORVSEHybrid::CutSchedule schedule;
    std::vector<pixelVal> fg, bg;
    engine->prepareModels(0, schedule, fg, bg);
    // By the criterion this background is not homogeneous, so the 0 returned below can come only
    // from the flag.
    ASSERT_EQ(engine->m_bgModel.colorModelCriteria(), 0);
    ASSERT_EQ(schedule.switchFlag, 1);
    ZORVSEMarker::m_isHomogenous = true;
    // A weight other than 50 is planted first, so the check proves that the call writes it.
    engine->m_lambda = 8.0;
    EXPECT_EQ(engine->homogenousLamda(0), 0);
    EXPECT_EQ(engine->m_lambda, 50.0);
    EXPECT_EQ(ZORVSEMarker::m_noiseLevel, 0.1);
    // Not set and not iteration 0: the ordinary path clears nothing it need not.
    ZORVSEMarker::m_isHomogenous = false;
    EXPECT_EQ(engine->homogenousLamda(2), 1);
    EXPECT_FALSE(ZORVSEMarker::m_isHomogenous);
    engine->clearMemory();
}

// In a homogeneous picture a box keeps the strong smoothness; a brush's cut
// takes the smallest trial weight, so that a far reach whose border runs
// where its colours stopped, not along an edge, is not given back whole.
TEST_F(Driver, HomogeneousWeightIsFiftyForABoxAndEightForABrush) {
    loadScene(320, 240, false);
    ASSERT_TRUE(engine->beginSegmentation());
    ZORVSEHybrid::CutSchedule schedule;
    std::vector<pixelVal> fg, bg;
    engine->prepareModels(0, schedule, fg, bg);
    ZORVSEMarker::m_isHomogenous = true;
    // The stroke type is static, shared state: the box's own value is kept here as the first case
    // and put back after the loop.
    const int32_t box = ZORVSEMarker::currentStroke.strokeType;
    const struct {
        int32_t stroke;
        double lambda;
    } cases[] = {
        {box, 50.0}, {STROKE_LOOP_REMOVE, 50.0}, {STROKE_BRUSH_FG, 8.0}, {STROKE_BRUSH_BG, 8.0}};
    for (const auto& c : cases) {
        ZORVSEMarker::currentStroke.strokeType = c.stroke;
        // The return value is 0 for boxes and brushes alike; the stroke type changes only the
        // weight.
        EXPECT_EQ(engine->homogenousLamda(1), 0) << "stroke " << c.stroke;
        EXPECT_EQ(engine->m_lambda, c.lambda) << "stroke " << c.stroke;
    }
    ZORVSEMarker::currentStroke.strokeType = box;
    engine->clearMemory();
}

// A picture is loaded but no gesture follows, so there is nothing to cut from; the refusal must be
// logged and leave no cancel timer behind.
TEST_F(Driver, RefusesWithoutLabels) {
    Image picture = makeImage(50, 40, 3, 10);
    load(picture.get());
    LogCapture log;
    EXPECT_EQ(engine->segment(), nullptr);
    EXPECT_TRUE(log.hasPrefix("E/Error: segment: "));
    EXPECT_EQ(g_cancelTimer, nullptr);
}

}  // namespace
