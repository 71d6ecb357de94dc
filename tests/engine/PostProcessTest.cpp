// The result of a gesture merged with the shown result.
#include "EngineFixture.h"

namespace {

struct MergeCase {
    const char* name;
    int strokeType;
    unsigned char previous, cut, inside, outside;  // expected inside / outside the region
};

class MergeWithPrevious : public ::testing::TestWithParam<MergeCase> {
  protected:
    void TearDown() override {
        ZORV_ReleaseImage(&ZORVSEMarker::m_prevResult);
        ZORVSEMarker::currentStroke = strokeInfo{};
        g_imageResizeFactor = 1.0f;
        ZORVSEMarker::m_xMinBBox = ZORVSEMarker::m_yMinBBox = 0;
    }
};

TEST_P(MergeWithPrevious, ChangesOnlyTheScaledRegionInTheGesturesDirection) {
    const MergeCase& c = GetParam();
    // Factor 2 and a working region from (10, 20), 100 x 50: the merge covers
    // x 20 .. 219 and y 40 .. 139 of the mask.
    ZORVSEHybrid engine;
    engine.m_boundWidth = 100;
    engine.m_boundHeight = 50;
    ZORVSEMarker::m_xMinBBox = 10;
    ZORVSEMarker::m_yMinBBox = 20;
    g_imageResizeFactor = 2.0f;
    ZORVSEMarker::currentStroke.strokeType = c.strokeType;
    Image previous = makeImage(241, 161, 1, c.previous);
    std::swap(ZORVSEMarker::m_prevResult, previous.p);  // the state record owns it now
    Image mask = makeImage(241, 161, 1, c.cut);

    engine.postProcess(mask.get());
    for (int y = 0; y < 161; ++y)
        for (int x = 0; x < 241; ++x) {
            const bool inside = x >= 20 && x < 220 && y >= 40 && y < 140;
            ASSERT_EQ(*mask.at(x, y), inside ? c.inside : c.outside) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, MergeWithPrevious,
    ::testing::Values(MergeCase{"AddBringsObject", STROKE_LOOP_ADD, 0, 255, 255, 0},
                      MergeCase{"AddNeverRemoves", STROKE_BRUSH_FG, 255, 0, 255, 255},
                      MergeCase{"RemoveTakesObject", STROKE_LOOP_REMOVE, 255, 0, 0, 255},
                      MergeCase{"RemoveNeverAdds", STROKE_BRUSH_BG, 0, 255, 0, 0},
                      MergeCase{"OtherTypesRemove", 5, 255, 0, 0, 255}),
    [](const auto& info) { return info.param.name; });

TEST(MergeWithPreviousResult, WithoutPreviousResultTheCutStands) {
    ZORVSEHybrid engine;
    engine.m_boundWidth = engine.m_boundHeight = 4;
    ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_REMOVE;
    Image mask = makeImage(8, 8, 1, 255);
    engine.postProcess(mask.get());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(*mask.at(x, y), 255);
    ZORVSEMarker::currentStroke = strokeInfo{};
}

TEST(MergeWithPreviousResult, CoversThePixelsUpscaledFromInsideTheRegion) {
    // A 7 x 7 working picture raised to 22 x 22: full column x is read from
    // working column floor(x * 7 / 22). Working columns 2..4 are full 7..15;
    // scaling the edges by the factor would give 6..14.
    ZORVSEHybrid engine;
    engine.m_imageWidth = engine.m_imageHeight = 7;
    engine.m_boundWidth = engine.m_boundHeight = 3;
    ZORVSEMarker::m_xMinBBox = ZORVSEMarker::m_yMinBBox = 2;
    g_imageResizeFactor = 22.0f / 7.0f;
    ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_REMOVE;
    Image previous = makeImage(22, 22, 1, 255);
    std::swap(ZORVSEMarker::m_prevResult, previous.p);
    Image mask = makeImage(22, 22, 1, 0);
    engine.postProcess(mask.get());
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) {
            const bool inside = x >= 7 && x <= 15 && y >= 7 && y <= 15;
            ASSERT_EQ(*mask.at(x, y), inside ? 0 : 255) << x << ", " << y;
        }
    ZORV_ReleaseImage(&ZORVSEMarker::m_prevResult);
    ZORVSEMarker::currentStroke = strokeInfo{};
    ZORVSEMarker::m_xMinBBox = ZORVSEMarker::m_yMinBBox = 0;
    g_imageResizeFactor = 1.0f;
}

}  // namespace
