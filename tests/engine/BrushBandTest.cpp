// The band that a brush grows around its marks, against the 3 x 3 dilations
// one at a time that it stands for.
#include <gtest/gtest.h>
#include <opencv2/imgproc/imgproc_c.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ZORVSEBrushBand.h"
#include "ZORVSECancel.h"
#include "ZORVSEPool.h"

namespace {

// A line of marks; thickness 1 with equal ends is a single pixel.
struct Stroke {
    int x0, y0, x1, y1, thickness;
    unsigned char code;
};

struct BandCase {
    const char* name;
    int w, h, radius;
    std::vector<Stroke> strokes;
    unsigned char brushed, band;
    // Share of the pixels set to a random code 1..4 beside the strokes.
    double speckle = 0.0;
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.name;
}

Image drawMarker(const BandCase& c) {
    Image marker = makeImage(c.w, c.h, 1, LABEL_UNKNOWN);
    for (const Stroke& s : c.strokes)
        cvLine(marker.get(), cvPoint(s.x0, s.y0), cvPoint(s.x1, s.y1), cvScalarAll(s.code),
               s.thickness, 8, 0);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> code(LABEL_BG, LABEL_PR_FG);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (share(rng) < c.speckle) *marker.at(x, y) = static_cast<unsigned char>(code(rng));
    return marker;
}

// `radius` single 3 x 3 dilations, then the band's code where an unmarked
// pixel took the brushed one.
void growByUnitSteps(IplImage* marker, int radius, unsigned char brushed, unsigned char band) {
    Image before(cvCloneImage(marker));
    for (int step = 0; step < radius; ++step) cvDilate(marker, marker, nullptr, 1);
    for (int y = 0; y < marker->height; ++y)
        for (int x = 0; x < marker->width; ++x) {
            unsigned char& out = ZORV_Row(marker, y)[x];
            if (out == brushed && ZORV_Row(before.get(), y)[x] == LABEL_UNKNOWN) out = band;
        }
}

class BrushBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(BrushBand, EqualsUnitDilationsForOneAndManyThreads) {
    const BandCase& c = GetParam();
    Image expected = drawMarker(c);
    growByUnitSteps(expected.get(), c.radius, c.brushed, c.band);
    const int saved = maxThreads();
    for (int threads : {1, 8}) {
        setMaxThreads(threads);
        Image grown = drawMarker(c);
        EXPECT_TRUE(growBrushBand(grown.get(), c.radius, c.brushed, c.band));
        EXPECT_EQ(cvNorm(grown.get(), expected.get(), CV_L1), 0.0) << threads << " threads";
    }
    setMaxThreads(saved);
}

// Odd widths pad the rows; widths above 128 columns cross the vertical pass's
// strips; the 1100 x 1000 case is large enough for a team of several threads.
const BandCase kBandCases[] = {
    {"StrokeNearACorner", 97, 61, 7, {{1, 2, 4, 0, 3, LABEL_FG}}, LABEL_FG, LABEL_PR_FG},
    {"StrokeAtTheFarCorner", 97, 61, 9, {{96, 60, 90, 58, 2, LABEL_BG}}, LABEL_BG, LABEL_PR_BG},
    {"StrokeInTheMiddle", 321, 203, 12, {{100, 90, 230, 120, 5, LABEL_FG}}, LABEL_FG, LABEL_PR_FG},
    {"TwoStrokes",
     321,
     203,
     10,
     {{20, 20, 40, 30, 3, LABEL_FG}, {250, 150, 300, 190, 4, LABEL_FG}},
     LABEL_FG,
     LABEL_PR_FG},
    {"EmptyMarker", 131, 77, 6, {}, LABEL_FG, LABEL_PR_FG},
    {"OneColumn", 1, 257, 8, {{0, 100, 0, 104, 1, LABEL_FG}}, LABEL_FG, LABEL_PR_FG},
    {"OneRow", 257, 1, 8, {{3, 0, 3, 0, 1, LABEL_BG}}, LABEL_BG, LABEL_PR_BG},
    {"RadiusBeyondThePicture", 33, 21, 40, {{16, 10, 16, 10, 1, LABEL_FG}}, LABEL_FG, LABEL_PR_FG},
    {"RadiusZero", 33, 21, 0, {{16, 10, 20, 12, 2, LABEL_FG}}, LABEL_FG, LABEL_PR_FG},
    // Other codes in the marker grow too, the largest winning.
    {"MixedCodes",
     203,
     151,
     5,
     {{30, 30, 170, 120, 3, LABEL_BG}, {60, 20, 60, 140, 2, LABEL_FG}},
     LABEL_BG,
     LABEL_PR_BG,
     0.002},
    {"LargeStrokeForATeam",
     1100,
     1000,
     52,
     {{100, 900, 1000, 80, 9, LABEL_FG}, {20, 40, 300, 60, 4, LABEL_FG}},
     LABEL_FG,
     LABEL_PR_FG},
};

INSTANTIATE_TEST_SUITE_P(Markers, BrushBand, ::testing::ValuesIn(kBandCases),
                         [](const ::testing::TestParamInfo<BandCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(BrushBandCancel, CancelledRequestStopsBeforeTheMarkerChanges) {
    Image marker = makeImage(301, 199, 1, LABEL_UNKNOWN);
    *marker.at(150, 100) = LABEL_FG;
    Image before(cvCloneImage(marker.get()));
    {
        ZORVSECancelScope request;
        ZORVSEMarker::m_exitApp = true;
        EXPECT_FALSE(growBrushBand(marker.get(), 20, LABEL_FG, LABEL_PR_FG));
        ZORVSEMarker::m_exitApp = false;
    }
    EXPECT_EQ(cvNorm(marker.get(), before.get(), CV_L1), 0.0);
}

}  // namespace
