// Whole segmentations of synthetic scenes with known truth.

#include "EngineFixture.h"
#include "ZORVSEPool.h"

namespace {

// Intersection over union of the non-zero pixels, so differing non-zero labels still match. The
// loops take their bounds from a alone, so b must be at least as large.
double iou(const IplImage* a, const IplImage* b) {
    long both = 0, either = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) {
            const bool p = ZORV_Row(a, y)[x] != 0, q = ZORV_Row(b, y)[x] != 0;
            both += p && q;
            either += p || q;
        }
    // Two empty masks count as full agreement instead of dividing 0 by 0; an empty mask against a
    // non-empty one gives 0.
    return either == 0 ? 1.0 : double(both) / double(either);
}

class EndToEnd : public EngineTest {
  protected:
    // Each call rebuilds the engine through load, so no engine carries over between segmentations.
    // The fixture keeps the marker; the returned Image releases the result.
    Image segmentScene(const Scene& s) {
        load(s.picture.get());
        engine->setLabelImage(setBoxGesture(s.x1, s.y1, s.x2, s.y2));
        return Image(engine->segment());
    }
};

struct SceneCase {
    int w, h;
    bool grey;
    bool twoTone;  // false: a homogeneous background
};

class BoxSegmentation : public EndToEnd, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(BoxSegmentation, FindsTheObject) {
    const SceneCase c = GetParam();
    const Scene s = makeScene(c.w, c.h, c.grey, c.twoTone);
    Image result = segmentScene(s);
    ASSERT_NE(result.get(), nullptr);
    ASSERT_EQ(result.p->width, c.w);
    // Grey scenes are still three-channel pictures, with one noise value shared by a pixel's
    // channels.
    EXPECT_EQ(ZORVSEMarker::m_isGreyScale, c.grey);
    EXPECT_GE(iou(result.get(), s.truth.get()), 0.9);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BoxSegmentation,
    ::testing::Values(SceneCase{320, 240, false, true}, SceneCase{320, 240, true, false},
                      SceneCase{640, 480, false, false}, SceneCase{640, 480, true, true},
                      SceneCase{1920, 1080, false, true}, SceneCase{1920, 1080, true, false}),
    [](const auto& info) {
        // Gives names such as 320x240ColourTwoTone; gtest needs them unique and without spaces or
        // punctuation.
        return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) +
               (info.param.grey ? "Grey" : "Colour") + (info.param.twoTone ? "TwoTone" : "Plain");
    });

TEST_F(EndToEnd, SameInputGivesTheSameMask) {
    const Scene s = makeScene(640, 480, false, true, 11);
    Image first = segmentScene(s);
    Image second = segmentScene(s);
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    // The L1 norm sums absolute differences, so a single differing pixel makes it non-zero.
    EXPECT_EQ(cvNorm(first.get(), second.get(), CV_L1), 0.0);
}

TEST_F(EndToEnd, ThreadCountDoesNotChangeTheMask) {
    const int saved = maxThreads();
    for (bool grey : {false, true}) {
        // Pairs colour with the two-tone background and grey with the plain one.
        const Scene s = makeScene(640, 480, grey, !grey, 5);
        setMaxThreads(1);
        Image one = segmentScene(s);
        setMaxThreads(8);
        Image eight = segmentScene(s);
        ASSERT_NE(one.get(), nullptr);
        ASSERT_NE(eight.get(), nullptr);
        EXPECT_EQ(cvNorm(one.get(), eight.get(), CV_L1), 0.0) << (grey ? "grey" : "colour");
    }
    setMaxThreads(saved);
}

}  // namespace
