// The label image of a gesture, the working region and its crops.
#include <algorithm>

#include "EngineFixture.h"

namespace {

// Label at working pixel (x, y).
int label(int x, int y) {
    return ZORV_Row(ZORVSEMarker::m_labelImage, y)[x];
}

TEST_F(EngineTest, BoxGestureLabelsOutsideInsideAndRibbon) {
    Image picture = makeImage(320, 240, 3, 100);
    load(picture.get());
    engine->setLabelImage(setBoxGesture(50, 40, 200, 150));
    ASSERT_NE(ZORVSEMarker::m_labelImage, nullptr);
    // The history is empty after load(), so there is no earlier result to merge.
    EXPECT_EQ(ZORVSEMarker::m_prevResult, nullptr);
    EXPECT_EQ(label(10, 10), LABEL_BG);
    // Columns 47 and 53 lie three pixels either side of the outline at 50, just clear of the
    // ribbon.
    EXPECT_EQ(label(47, 100), LABEL_BG);
    EXPECT_EQ(label(53, 100), LABEL_PR_FG);
    EXPECT_EQ(label(120, 100), LABEL_PR_FG);
    // The ribbon drawn 3 thick along the outline (OpenCV renders that
    // thickness 5 pixels wide), on both sides of it.
    for (int d = -2; d <= 2; ++d) {
        EXPECT_EQ(label(50 + d, 100), LABEL_UNKNOWN);
        EXPECT_EQ(label(120, 40 + d), LABEL_UNKNOWN);
        EXPECT_EQ(label(200 + d, 100), LABEL_UNKNOWN);
        EXPECT_EQ(label(120, 150 + d), LABEL_UNKNOWN);
    }
    EXPECT_EQ(countValue(ZORVSEMarker::m_labelImage, 2), 0);
    engine->computeBoundingBox();
    // The margin of 10 is measured from the outline, not from the ribbon: 50 - 10 = 40 and 40 - 10
    // = 30. The width is 210 - 40 + 1 = 171 and the height 160 - 30 + 1 = 131.
    EXPECT_EQ(ZORVSEMarker::m_xMinBBox, 40);
    EXPECT_EQ(ZORVSEMarker::m_yMinBBox, 30);
    EXPECT_EQ(engine->m_boundWidth, 171);
    EXPECT_EQ(engine->m_boundHeight, 131);
}

TEST_F(EngineTest, ScaledBoxRegionIsClippedToTheWorkingPicture) {
    Image picture = makeImage(640, 480, 3, 100);
    load(picture.get());  // factor 2
    // The gesture is in picture pixels, the labels in working pixels: halved, the box spans
    // columns 2 to 319 and rows 50 to 150.
    engine->setLabelImage(setBoxGesture(4, 100, 639, 300));
    EXPECT_EQ(label(100, 100), LABEL_PR_FG);
    EXPECT_EQ(label(100, 10), LABEL_BG);
    engine->computeBoundingBox();
    // The margin would start at column -8 and end at 329, so both sides are clipped and the full
    // width of 320 remains. Vertically it fits: 40 to 160 is 121 rows.
    EXPECT_EQ(ZORVSEMarker::m_xMinBBox, 0);
    EXPECT_EQ(ZORVSEMarker::m_yMinBBox, 40);
    EXPECT_EQ(engine->m_boundWidth, 320);
    EXPECT_EQ(engine->m_boundHeight, 121);
}

TEST_F(EngineTest, SinglePointStrokeDrawsNoUnknown) {
    Image picture = makeImage(60, 40, 3, 100);
    load(picture.get());
    IplImage* marker = newMarker();
    // A marker filled with one label leaves the stroke as the only possible source of unknown
    // pixels.
    cvSet(marker, cvScalarAll(LABEL_PR_FG));
    // Points are stored flat as x, y pairs, so this is the single point (30, 20).
    ZORVSEMarker::currentStroke.points = {30, 20};
    ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_ADD;
    engine->setLabelImage(marker);
    EXPECT_EQ(countValue(ZORVSEMarker::m_labelImage, LABEL_UNKNOWN), 0);
    // Two points: the segment (drawn twice) is the only unknown.
    ZORVSEMarker::currentStroke.points = {10, 20, 40, 20};
    engine->setLabelImage(marker);
    EXPECT_EQ(label(25, 20), LABEL_UNKNOWN);
    // Three rows below the segment is already outside the drawn line, which reaches two pixels to
    // each side.
    EXPECT_EQ(label(25, 23), LABEL_PR_FG);
}

TEST_F(EngineTest, ForegroundBrushGrowsFiveStepsOnAHundredSquare) {
    Image picture = makeImage(100, 100, 3, 100);
    load(picture.get());
    IplImage* marker = newMarker();
    ZORV_Row(marker, 50)[50] = LABEL_FG;
    ZORVSEMarker::currentStroke.points = {50, 50};
    ZORVSEMarker::currentStroke.strokeType = STROKE_BRUSH_FG;
    engine->setLabelImage(marker);
    // The marker itself carries the band: an 11 x 11 square around the brush.
    EXPECT_EQ(ZORV_Row(marker, 50)[50], LABEL_FG);
    // Five steps each way give a side of 2 * 5 + 1 = 11; the brush pixel keeps its own label and
    // is not counted.
    EXPECT_EQ(countValue(marker, LABEL_PR_FG), 11 * 11 - 1);
    // The corner five pixels away on both axes belongs to the band, so it grows as a square and
    // not as a disc. Row 44 is six away and stays untouched.
    EXPECT_EQ(ZORV_Row(marker, 45)[55], LABEL_PR_FG);
    EXPECT_EQ(ZORV_Row(marker, 44)[50], 0);
    EXPECT_EQ(label(50, 50), LABEL_FG);
    EXPECT_EQ(label(46, 54), LABEL_PR_FG);
    EXPECT_EQ(label(50, 56), LABEL_BG);
    // The region is the band's extent plus 10.
    engine->computeBoundingBox();
    // 50 - 5 - 10 = 35, and 15 pixels on each side of the brush make a width of 31.
    EXPECT_EQ(ZORVSEMarker::m_xMinBBox, 35);
    EXPECT_EQ(engine->m_boundWidth, 31);
}

TEST_F(EngineTest, BrushBandGrownInStepsIsTheSquareOfAllSteps) {
    // 640 x 480: 27 steps, grown in two parts; one brush near the border.
    Image picture = makeImage(640, 480, 3, 100);
    load(picture.get());
    IplImage* marker = newMarker();
    ZORV_Row(marker, 100)[100] = LABEL_FG;
    ZORV_Row(marker, 470)[3] = LABEL_FG;
    ZORVSEMarker::currentStroke.points = {100, 100, 3, 470};
    ZORVSEMarker::currentStroke.strokeType = STROKE_BRUSH_FG;
    engine->setLabelImage(marker);
    // 27 steps give a side of 55. Around (3, 470) the square is cut by the border to columns 0 to
    // 30 and rows 443 to 479, that is 31 x 37. Each brush pixel is subtracted.
    EXPECT_EQ(countValue(marker, LABEL_PR_FG), (55 * 55 - 1) + (31 * 37 - 1));
    // Band and brush stay in picture pixels here, although the working picture is half that size.
    EXPECT_EQ(ZORV_Row(marker, 127)[127], LABEL_PR_FG);
    EXPECT_EQ(ZORV_Row(marker, 128)[100], 0);
    EXPECT_EQ(ZORV_Row(marker, 443)[30], LABEL_PR_FG);
    EXPECT_EQ(ZORV_Row(marker, 442)[0], 0);
}

TEST_F(EngineTest, BackgroundBrushBandIsProbableBackground) {
    Image picture = makeImage(100, 100, 3, 100);
    load(picture.get());
    IplImage* marker = newMarker();
    ZORV_Row(marker, 20)[30] = LABEL_BG;
    ZORVSEMarker::currentStroke.points = {30, 20};
    ZORVSEMarker::currentStroke.strokeType = STROKE_BRUSH_BG;
    engine->setLabelImage(marker);
    EXPECT_EQ(countValue(marker, LABEL_PR_BG), 11 * 11 - 1);
    engine->computeBoundingBox();
    // 20 - 5 - 10 = 5, and the region runs to row 35, so a probable background band sets the
    // region just as a foreground band does.
    EXPECT_EQ(ZORVSEMarker::m_yMinBBox, 5);
    EXPECT_EQ(engine->m_boundHeight, 31);
}

TEST_F(EngineTest, PreviousResultFixesUnmarkedPixelsAndAgreeingMarks) {
    Image picture = makeImage(100, 100, 3, 100);
    load(picture.get());
    // Previous result: object on the left half.
    Image previous = makeImage(100, 100, 1, 0);
    cvSetImageROI(previous.get(), cvRect(0, 0, 50, 100));
    cvSet(previous.get(), cvScalarAll(255));
    cvResetImageROI(previous.get());
    // The result must be in the history before setLabelImage(), which picks it up as m_prevResult.
    ZORVSEManageUndoRedo::updateBitPlane(previous.get());

    IplImage* marker = newMarker();
    ZORV_Row(marker, 50)[30] = LABEL_FG;  // brush inside the previous object
    ZORVSEMarker::currentStroke.points = {30, 50};
    ZORVSEMarker::currentStroke.strokeType = STROKE_BRUSH_FG;
    engine->setLabelImage(marker);
    ASSERT_NE(ZORVSEMarker::m_prevResult, nullptr);
    // Brush and band lie in the previous object: all hard foreground.
    EXPECT_EQ(label(30, 50), LABEL_FG);
    // The band marks this pixel as probable foreground, and the previous result agrees, which
    // makes it hard.
    EXPECT_EQ(label(34, 46), LABEL_FG);
    // Neither this pixel nor the next one checked is marked, so each takes its side from the
    // previous result as a hard label.
    EXPECT_EQ(label(80, 50), LABEL_BG);
    EXPECT_EQ(label(10, 10), LABEL_FG);

    // A removing outline across the boundary: marks on the previous
    // background become hard background, the others stay probable.
    IplImage* loop = newMarker();
    // newMarker() has released the brush marker, so the earlier pointer must not be used from here
    // on. The square covers columns 40 to 59, ten on each side of the old boundary at 50.
    cvSetImageROI(loop, cvRect(40, 40, 20, 20));
    cvSet(loop, cvScalarAll(LABEL_PR_FG));
    cvResetImageROI(loop);
    // Without points no ribbon is drawn, so the labels below come only from the marker and the
    // previous result.
    ZORVSEMarker::currentStroke.points = {};
    ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_REMOVE;
    engine->setLabelImage(loop);
    EXPECT_EQ(label(45, 50), LABEL_PR_FG);
    EXPECT_EQ(label(55, 50), LABEL_BG);
}

// A picture size and the region size expected for it.
struct ScanCase {
    int w, h;
    int regionW, regionH;
};

class EmptyLabelScan : public EngineTest, public ::testing::WithParamInterface<ScanCase> {};

// No stroke points and no undecided label: the 11 x 11 top-left corner, or
// the whole picture when that is smaller.
TEST_P(EmptyLabelScan, GivesTheTopLeftCorner) {
    const ScanCase c = GetParam();
    Image picture = makeImage(c.w, c.h, 3, 100);
    load(picture.get());
    ZORVSEMarker::currentStroke.points = {};
    ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_ADD;
    engine->setLabelImage(newMarker());
    // With no history, unmarked pixels become hard background, so the scan for a region finds
    // nothing undecided.
    EXPECT_EQ(countValue(ZORVSEMarker::m_labelImage, LABEL_BG), c.w * c.h);
    engine->computeBoundingBox();
    EXPECT_EQ(ZORVSEMarker::m_xMinBBox, 0);
    EXPECT_EQ(ZORVSEMarker::m_yMinBBox, 0);
    EXPECT_EQ(engine->m_boundWidth, c.regionW);
    EXPECT_EQ(engine->m_boundHeight, c.regionH);
}

// The pictures exceed the corner in both directions, in height only, and in neither.
INSTANTIATE_TEST_SUITE_P(Sizes, EmptyLabelScan,
                         ::testing::Values(ScanCase{100, 80, 11, 11}, ScanCase{7, 30, 7, 11},
                                           ScanCase{5, 3, 5, 3}));

TEST_F(EngineTest, CropCopiesTheWorkingRegionOfPaddedRows) {
    // A row of 321 colour pixels takes 963 bytes and is padded to 964, so a copy that ignored the
    // row step would drift by one byte per row.
    Image picture =
        makePicture(321, 7, [](int x, int y, int c) { return (x + 3 * y + 100 * c) % 256; });
    load(picture.get());
    ZORVSEMarker::m_xMinBBox = 13;
    ZORVSEMarker::m_yMinBBox = 2;
    engine->m_boundWidth = 301;
    // Rows 2 to 6 reach the last row of the picture, while the columns stop short of its right
    // edge.
    engine->m_boundHeight = 5;
    Image colour(engine->cropImage(ZORVSEMarker::m_srcImage));
    ASSERT_NE(colour.get(), nullptr);
    EXPECT_EQ(colour.p->nChannels, 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 301; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(colour.at(x, y)[c], picture.at(x + 13, y + 2)[c]);
    // The source is a temporary that is released at the end of this statement, so the crop has to
    // hold its own pixels. Its channel count follows the source.
    Image grey(engine->cropImage(makeImage(321, 7, 1, 9).get()));
    EXPECT_EQ(grey.p->nChannels, 1);
    EXPECT_EQ(countValue(grey.get(), 9), 301 * 5);
}

}  // namespace
