// The clean-up after a brush stroke: only the changes the stroke reaches stay.
#include <opencv2/imgproc.hpp>

#include "EngineFixture.h"
#include "LogCapture.h"

namespace {

class StrokeCleanup : public ::testing::Test {
  protected:
    static constexpr int kW = 61, kH = 41;
    ZORVSEHybrid engine;

    void TearDown() override {
        ZORV_ReleaseImage(&ZORVSEMarker::m_prevResult);
        ZORVSEMarker::currentStroke = strokeInfo{};
    }
    // The previous result (the record owns it from here) and the stroke.
    void setPrevious(Image previous) { std::swap(ZORVSEMarker::m_prevResult, previous.p); }
    void setStroke(int type, std::vector<int32_t> points) {
        ZORVSEMarker::currentStroke.strokeType = type;
        ZORVSEMarker::currentStroke.points = std::move(points);
    }
    // Every pixel of `mask` equals `expected`.
    static void expectEqual(const Image& mask, const Image& expected) {
        for (int y = 0; y < mask.get()->height; ++y)
            for (int x = 0; x < mask.get()->width; ++x)
                ASSERT_EQ(*mask.at(x, y), *expected.at(x, y)) << x << ", " << y;
    }
    // A previous result with one object square, and a cut that keeps it and
    // adds two blobs, the second with a pixel touching it only at a corner.
    static Image previousSquare() {
        Image previous = makeImage(kW, kH, 1, 0);
        fillRect(previous, 25, 15, 10, 10, 255);
        return previous;
    }
    static Image cutWithTwoBlobs() {
        Image cut = previousSquare();
        fillRect(cut, 2, 2, 8, 8, 255);
        fillRect(cut, 45, 25, 8, 8, 255);
        *cut.at(44, 24) = 255;
        return cut;
    }
};

TEST_F(StrokeCleanup, AForegroundBrushKeepsOnlyTheBlobItTouches) {
    setPrevious(previousSquare());
    setStroke(STROKE_BRUSH_FG, {50, 38, 50, 28, 52, 30});  // starts outside, ends in the second blob
    Image mask = cutWithTwoBlobs();
    engine.postProcessForStroke(mask.get());
    Image expected = previousSquare();
    fillRect(expected, 45, 25, 8, 8, 255);  // not the corner pixel, not the first blob
    expectEqual(mask, expected);
}

TEST_F(StrokeCleanup, PointsOnUnchangedPixelsOnlyGiveThePreviousResult) {
    setPrevious(previousSquare());
    setStroke(STROKE_BRUSH_FG, {30, 20, 30, 22, 0, 40});  // inside the old square, then background
    Image mask = cutWithTwoBlobs();
    engine.postProcessForStroke(mask.get());
    expectEqual(mask, previousSquare());
}

// A segment between two points seeds every pixel it passes: a blob that the
// straight line crosses is kept although neither point lies on it.
TEST_F(StrokeCleanup, EveryPixelOfASegmentReachesWhatItCrosses) {
    setPrevious(previousSquare());
    setStroke(STROKE_BRUSH_FG, {0, 29, 60, 29});  // the row through the second blob
    Image mask = cutWithTwoBlobs();
    engine.postProcessForStroke(mask.get());
    Image expected = previousSquare();
    fillRect(expected, 45, 25, 8, 8, 255);
    expectEqual(mask, expected);
}

// A stroke of one point seeds that point; a trailing lone value is no point,
// and fewer than two values seed nothing.
TEST_F(StrokeCleanup, OnePointSeedsItselfALoneValueNothing) {
    struct Case {
        std::vector<int32_t> points;
        bool keepsFirstBlob;
    };
    const Case cases[] = {{{5, 5}, true}, {{5, 5, 58}, true}, {{5}, false}, {{}, false}};
    for (const Case& c : cases) {
        setPrevious(previousSquare());
        setStroke(STROKE_BRUSH_FG, c.points);
        Image mask = cutWithTwoBlobs();
        engine.postProcessForStroke(mask.get());
        Image expected = previousSquare();
        if (c.keepsFirstBlob) fillRect(expected, 2, 2, 8, 8, 255);
        SCOPED_TRACE(c.points.size());
        expectEqual(mask, expected);
    }
}

TEST_F(StrokeCleanup, ABackgroundBrushRemovesOnlyWhatItTouchesAndNeverAdds) {
    Image previous = makeImage(kW, kH, 1, 0);
    fillRect(previous, 5, 5, 50, 30, 255);
    setPrevious(std::move(previous));
    setStroke(STROKE_BRUSH_BG, {8, 8, 12, 12});
    // The cut removes two squares and adds a blob outside the old object.
    Image mask = makeImage(kW, kH, 1, 0);
    fillRect(mask, 5, 5, 50, 30, 255);
    fillRect(mask, 6, 6, 10, 10, 0);
    fillRect(mask, 40, 20, 10, 10, 0);
    fillRect(mask, 56, 36, 4, 4, 255);
    engine.postProcessForStroke(mask.get());
    Image expected = makeImage(kW, kH, 1, 0);
    fillRect(expected, 5, 5, 50, 30, 255);
    fillRect(expected, 6, 6, 10, 10, 0);
    expectEqual(mask, expected);
}

TEST_F(StrokeCleanup, WithoutPreviousResultTheCutStands) {
    setStroke(STROKE_BRUSH_FG, {0, 0});
    Image mask = cutWithTwoBlobs();
    engine.postProcess(mask.get());
    expectEqual(mask, cutWithTwoBlobs());
}

TEST_F(StrokeCleanup, PostProcessCleansBrushStrokesBeforeTheMerge) {
    setPrevious(previousSquare());
    setStroke(STROKE_BRUSH_FG, {50, 30});
    g_imageResizeFactor = 1.0f;
    ZORVSEMarker::m_xMinBBox = ZORVSEMarker::m_yMinBBox = 0;
    engine.m_boundWidth = kW;
    engine.m_boundHeight = kH;
    Image mask = cutWithTwoBlobs();
    engine.postProcess(mask.get());
    Image expected = previousSquare();
    fillRect(expected, 45, 25, 8, 8, 255);
    expectEqual(mask, expected);
}

TEST_F(StrokeCleanup, AMaskWithoutPixelsIsLoggedAndLeftAlone) {
    setPrevious(previousSquare());
    setStroke(STROKE_BRUSH_FG, {0, 0});
    IplImage empty{};
    empty.nSize = sizeof(IplImage);
    empty.nChannels = 1;
    empty.depth = IPL_DEPTH_8U;
    empty.width = 0;
    empty.height = kH;
    LogCapture log;
    engine.postProcessForStroke(&empty);
    EXPECT_TRUE(log.contains("E/Error: MEMORY_CRASH : postProcessForStroke 1694"));
    expectEqual(Image(cvCloneImage(ZORVSEMarker::m_prevResult)), previousSquare());
}

TEST_F(StrokeCleanup, APreviousResultOfAnotherSizeIsLoggedAndTheMaskKept) {
    setPrevious(makeImage(kW + 1, kH, 1, 0));
    setStroke(STROKE_BRUSH_FG, {5, 5});
    Image mask = cutWithTwoBlobs();
    LogCapture log;
    engine.postProcessForStroke(mask.get());
    EXPECT_TRUE(log.hasPrefix("E/Error: postProcessForStroke: previous result"));
    expectEqual(mask, cutWithTwoBlobs());
}

// Random previous results, cuts and strokes from 1 x 1 to 30 x 30 against
// the rule as plain flood fills: mark the changes 127, fill 255 from every
// pixel of the stroke's path that is still 127, keep the 255s.
TEST_F(StrokeCleanup, AgreesWithFloodFillsFromThePathOnRandomMasks) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 2000; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 30), h = 1 + static_cast<int>(rng() % 30);
        const int type = rng() % 2 ? STROKE_BRUSH_FG : STROKE_BRUSH_BG;
        const double pPrev = (rng() % 10) / 10.0, pCut = (rng() % 10) / 10.0;
        Image previous = makeImage(w, h, 1, 0), cut = makeImage(w, h, 1, 0);
        std::bernoulli_distribution prevObject(pPrev), cutObject(pCut);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                *previous.at(x, y) = prevObject(rng) ? 255 : 0;
                *cut.at(x, y) = cutObject(rng) ? 255 : 0;
            }
        std::vector<int32_t> points;
        const int values = static_cast<int>(rng() % 9);  // 0 to 4 points, maybe a lone value
        for (int k = 0; k < values; ++k)
            points.push_back(static_cast<int32_t>(rng() % (k % 2 ? h : w)));

        const uint8_t brought = type == STROKE_BRUSH_FG ? 255 : 0;
        cv::Mat marks(h, w, CV_8UC1, cv::Scalar(0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (*cut.at(x, y) == brought && *previous.at(x, y) == 255 - brought)
                    marks.at<uint8_t>(y, x) = 127;
        const auto fillFrom = [&](cv::Point p) {
            if (marks.at<uint8_t>(p) == 127)
                cv::floodFill(marks, p, cv::Scalar(255), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
        };
        const size_t pairs = points.size() / 2;
        if (pairs == 1) fillFrom(cv::Point(points[0], points[1]));
        for (size_t k = 1; k < pairs; ++k) {
            cv::LineIterator line(marks, cv::Point(points[2 * k - 2], points[2 * k - 1]),
                                  cv::Point(points[2 * k], points[2 * k + 1]), 8);
            for (int i = 0; i < line.count; ++i, ++line) fillFrom(line.pos());
        }
        Image expected(cvCloneImage(previous.get()));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (marks.at<uint8_t>(y, x) == 255) *expected.at(x, y) = brought;

        setPrevious(std::move(previous));
        setStroke(type, points);
        engine.postProcessForStroke(cut.get());
        SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << w << " x " << h);
        expectEqual(cut, expected);
        ZORV_ReleaseImage(&ZORVSEMarker::m_prevResult);
    }
}

}  // namespace
