// Collection of training samples from the labelled working region.
#include <gtest/gtest.h>

#include <vector>

#include "ColourTestSupport.h"
#include "LogCapture.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSEImage.h"

namespace {

// Five is also the smallest set that initModel trains on, one sample per cluster.
const std::vector<pixelVal> kFiveFillers(5, kFillerSample);

// Picture whose pixel (x, y) is (x, 10 + y, 100 + x + y), odd width so that
// rows are padded.
struct Fixture {
    // A row holds 7 * 3 = 21 colour bytes before its padding, so code that ignores the row stride
    // would read wrong colours from the second row on.
    static constexpr int W = 7, H = 3;
    IplImage* picture = ZORV_CreateColour(W, H, "test", 0);
    IplImage* labels = ZORV_CreateMask(W, H, "test", 0);
    Fixture() {
        for (int y = 0; y < H; ++y) {
            uint8_t* p = ZORV_Row(picture, y);
            uint8_t* l = ZORV_Row(labels, y);
            for (int x = 0; x < W; ++x) {
                // Position determines colour, so a wrong pixel or swapped channel shows up in a
                // comparison. The largest value, 100 + 6 + 2 = 108, fits in a byte.
                p[3 * x] = x, p[3 * x + 1] = 10 + y, p[3 * x + 2] = 100 + x + y;
                l[x] = LABEL_UNKNOWN;
            }
        }
    }
    ~Fixture() {
        ZORV_ReleaseImage(&picture);
        ZORV_ReleaseImage(&labels);
    }
    void label(int x, int y, uint8_t code) { ZORV_Row(labels, y)[x] = code; }
    // Repeats the constructor's formula as doubles; the two must change together.
    static pixelVal colourAt(int x, int y) { return {double(x), 10.0 + y, 100.0 + x + y}; }
};

class TrainingData : public ::testing::Test {
  protected:
    // Declared first and so destroyed last: the marker state is restored after the images and
    // sample sets are gone.
    colourtest::MarkerStateGuard state_;
    Fixture f_;
    std::vector<pixelVal> fg_, bg_;
};

TEST_F(TrainingData, WithoutLabelImageBothSetsAreFiveFillers) {
    // Old contents must be replaced, not appended to.
    fg_.assign(9, pixelVal{1, 2, 3});
    extractTrainingData(f_.picture, nullptr, fg_, bg_);
    EXPECT_EQ(fg_, kFiveFillers);
    EXPECT_EQ(bg_, kFiveFillers);
}

TEST_F(TrainingData, LabelsSortPixelsInRasterOrderAndOthersAreSkipped) {
    // Background: codes 1 and 3; foreground: codes 2 and 4; 0 and 5..255 skipped.
    const struct {
        int x, y;
        uint8_t code;
    } marks[] = {{6, 0, LABEL_PR_FG}, {0, 1, LABEL_BG},    {3, 1, LABEL_FG},   {5, 1, 5},
                 {6, 1, LABEL_PR_BG}, {1, 2, LABEL_PR_FG}, {2, 2, 255},        {3, 2, LABEL_FG},
                 {4, 2, LABEL_PR_BG}, {5, 2, LABEL_BG},    {6, 2, LABEL_PR_FG}};
    // The marks are listed in raster order, row by row, and the expected sets rely on that. Pixels
    // without a mark keep LABEL_UNKNOWN and contribute nothing.
    for (const auto& m : marks) f_.label(m.x, m.y, m.code);
    extractTrainingData(f_.picture, f_.labels, fg_, bg_);

    const std::vector<pixelVal> fg = {Fixture::colourAt(6, 0), Fixture::colourAt(3, 1),
                                      Fixture::colourAt(1, 2), Fixture::colourAt(3, 2),
                                      Fixture::colourAt(6, 2)};
    // Four background pixels: one filler completes the set.
    const std::vector<pixelVal> bg = {Fixture::colourAt(0, 1), Fixture::colourAt(6, 1),
                                      Fixture::colourAt(4, 2), Fixture::colourAt(5, 2),
                                      kFillerSample};
    EXPECT_EQ(fg_, fg);
    EXPECT_EQ(bg_, bg);
}

TEST_F(TrainingData, SetWithoutTrainingPixelsBecomesFiveFillers) {
    f_.label(2, 2, LABEL_BG);
    extractTrainingData(f_.picture, f_.labels, fg_, bg_);
    EXPECT_EQ(fg_, kFiveFillers);
    // The one labelled pixel comes first and four fillers bring the set to five. The ASSERT guards
    // the element access below.
    ASSERT_EQ(bg_.size(), 5u);
    EXPECT_EQ(bg_[0], Fixture::colourAt(2, 2));
}

TEST_F(TrainingData, GreyModeReadsTextureMapsAtRegionOffset) {
    // Texture maps of a 12 x 9 working picture; the region is its 7 x 3 part at (4, 5).
    IplImage* texHor = ZORV_CreateMask(12, 9, "test", 0);
    IplImage* texVer = ZORV_CreateMask(12, 9, "test", 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            // x stays below 16, so each map pixel has its own value. The maps run from 0 to 139
            // and from 250 down to 111, all within a byte.
            ZORV_Row(texHor, y)[x] = 16 * y + x;
            ZORV_Row(texVer, y)[x] = 250 - 16 * y - x;
        }
    ZORVSEMarker::m_isGreyScale = true;
    ZORVSEMarker::m_texHor = texHor;
    ZORVSEMarker::m_texVer = texVer;
    ZORVSEMarker::m_xMinBBox = 4;
    ZORVSEMarker::m_yMinBBox = 5;
    f_.label(0, 0, LABEL_FG);
    f_.label(6, 2, LABEL_BG);
    extractTrainingData(f_.picture, f_.labels, fg_, bg_);
    // The first channel still comes from the picture and the other two from the maps. Region pixel
    // (0, 0) is map pixel (4, 5), giving 16 * 5 + 4 = 84 and 250 - 84 = 166.
    EXPECT_EQ(fg_[0], (pixelVal{0, 16.0 * 5 + 4, 250.0 - 16 * 5 - 4}));
    // Region pixel (6, 2) is map pixel (10, 7), giving (6, 122, 128).
    EXPECT_EQ(bg_[0], (pixelVal{6, 16.0 * 7 + 10, 250.0 - 16 * 7 - 10}));
    ZORV_ReleaseImage(&texHor);
    ZORV_ReleaseImage(&texVer);
}

// Inputs that cannot be sampled are reported and treated as no label image.
TEST_F(TrainingData, UnusableInputIsLoggedAndGivesFillers) {
    IplImage* wrongSize = ZORV_CreateMask(Fixture::W, Fixture::H + 1, "test", 0);
    IplImage* smallTexture = ZORV_CreateMask(Fixture::W, Fixture::H, "test", 0);
    cvZero(wrongSize);
    cvZero(smallTexture);
    // One real foreground label, so sampling the input despite the error would yield a picture
    // colour instead of five fillers.
    f_.label(0, 0, LABEL_FG);
    struct Case {
        const char* name;
        const IplImage* picture;
        const IplImage* labels;
        bool grey;
    };
    // Each case breaks one condition. In the last, the maps are 7 wide like the region, but the
    // offset of 1 needs columns up to 7, one past their end.
    const Case cases[] = {
        {"no picture", nullptr, f_.labels, false},
        {"label image of another size", f_.picture, wrongSize, false},
        {"one-channel picture", f_.labels, f_.labels, false},
        {"texture maps not covering the offset region", f_.picture, f_.labels, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZORVSEMarker::m_isGreyScale = c.grey;
        ZORVSEMarker::m_texHor = ZORVSEMarker::m_texVer = smallTexture;
        ZORVSEMarker::m_xMinBBox = 1;
        ZORVSEMarker::m_yMinBBox = 0;
        // A fresh capture for each case, so a message from an earlier case cannot satisfy the
        // check.
        LogCapture log;
        extractTrainingData(c.picture, c.labels, fg_, bg_);
        EXPECT_TRUE(log.hasPrefix("E/Error: extractTrainingData: "));
        EXPECT_EQ(fg_, kFiveFillers);
        EXPECT_EQ(bg_, kFiveFillers);
    }
    ZORV_ReleaseImage(&wrongSize);
    ZORV_ReleaseImage(&smallTexture);
}

}  // namespace

namespace {

TEST_F(TrainingData, AppendedPixelsAddTheirShareOfSamplesInTheGivenOrder) {
    // The existing sample must survive, because this function appends where extractTrainingData
    // replaces.
    bg_.assign(1, pixelVal{1, 2, 3});
    // An index is y * 7 + x: 8 is (1, 1) and 20 is (6, 2), the last pixel. 21 equals 7 * 3 and is
    // the first index past the picture.
    const std::vector<int> pixels = {0, 8, 20, -1, 21, 9};  // (0,0) (1,1) (6,2) out (out) (2,1)
    // 0.75 and its small multiples are exact in binary, so the running total reaches 3.0 without
    // rounding and the fourth pixel reliably adds its sample.
    appendPixelSamples(f_.picture, pixels, 0.75, bg_);
    // Running total 0.75, 1.5, 2.25, 3.0 over the four pixels inside: the
    // second, third and fourth add a sample; indices outside add nothing.
    const std::vector<pixelVal> expected = {pixelVal{1, 2, 3}, Fixture::colourAt(1, 1),
                                            Fixture::colourAt(6, 2), Fixture::colourAt(2, 1)};
    EXPECT_EQ(bg_, expected);

    std::vector<pixelVal> all;
    // A share of 1.0 adds one sample for each pixel, and an empty target needs no preparation.
    appendPixelSamples(f_.picture, {3, 4}, 1.0, all);
    EXPECT_EQ(all, (std::vector<pixelVal>{Fixture::colourAt(3, 0), Fixture::colourAt(4, 0)}));
    appendPixelSamples(nullptr, {3, 4}, 1.0, all);  // logged, nothing added
    EXPECT_EQ(all.size(), 2u);
}

}  // namespace
