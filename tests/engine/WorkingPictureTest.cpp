// The working size, the bilinear working copy and the grey-picture maps.
#include <opencv2/imgproc/imgproc_c.h>

#include "EngineFixture.h"

namespace {

// A picture size with the expected factor (picture length per working length) and working size.
struct SizeCase {
    int w, h;
    float factor;
    int workW, workH;
};

// EngineTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class WorkingSize : public EngineTest, public ::testing::WithParamInterface<SizeCase> {};

// The factors fit the square root of the pixel count over 320 x 240 = 76800. For 1920 x 1080 that
// is sqrt(27) = 5.196152, and 369.5 x 207.8 is cut down to 369 x 207. Smaller pictures keep factor
// 1 and are not enlarged: 321 x 7 is wider than 320 but has few pixels.
TEST_P(WorkingSize, FactorAndSizeFollowTheTargetPixelCount) {
    const SizeCase c = GetParam();
    Image picture = makeImage(c.w, c.h, 3, 90);
    load(picture.get());
    EXPECT_FLOAT_EQ(g_imageResizeFactor, c.factor);
    EXPECT_EQ(ZORVSEMarker::m_width, c.workW);
    EXPECT_EQ(ZORVSEMarker::m_height, c.workH);
    ASSERT_NE(ZORVSEMarker::m_srcImage, nullptr);
    EXPECT_EQ(ZORVSEMarker::m_srcImage->width, c.workW);
    EXPECT_EQ(ZORVSEMarker::m_srcImage->height, c.workH);
    EXPECT_EQ(engine->m_imageWidth, c.workW);
    EXPECT_EQ(engine->m_imageHeight, c.workH);
    EXPECT_NE(engine->m_nlinkWeights, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WorkingSize,
    ::testing::Values(SizeCase{640, 480, 2.0f, 320, 240}, SizeCase{1920, 1080, 5.196152f, 369, 207},
                      SizeCase{4000, 3000, 12.5f, 320, 240}, SizeCase{320, 240, 1.0f, 320, 240},
                      SizeCase{321, 7, 1.0f, 321, 7}, SizeCase{1, 1, 1.0f, 1, 1}));

// The odd size gives a factor that is no whole number, so the pixels really are interpolated. An
// L1 norm of 0 demands equality in every byte. The channel offset of 50 makes the picture
// coloured, hence no texture map.
TEST_F(EngineTest, ScaledWorkingPictureIsTheBilinearResize) {
    Image picture =
        makePicture(643, 481, [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) % 256; });
    load(picture.get());
    Image expected = makeImage(ZORVSEMarker::m_width, ZORVSEMarker::m_height, 3);
    cvResize(picture.get(), expected.get(), CV_INTER_LINEAR);
    EXPECT_EQ(cvNorm(expected.get(), ZORVSEMarker::m_srcImage, CV_L1), 0.0);
    EXPECT_FALSE(ZORVSEMarker::m_isGreyScale);
    EXPECT_EQ(ZORVSEMarker::m_texHor, nullptr);
}

// In a tinted pixel the three channel pairs differ by 10, 10 and 0, together 20; one column in ten
// gives the mean of 2.0, which already counts as colour.
TEST_F(EngineTest, GreyTestThresholdsTheMeanChannelDifference) {
    ZORVSEHybrid hybrid;
    Image grey = makePicture(40, 30, [](int x, int y, int) { return (x * 5 + y) % 256; });
    EXPECT_EQ(hybrid.greyScaleTest(grey.get()), 1);
    // One pixel in ten with b1 = b2 = b0 + 10: mean difference 2.0.
    Image tinted = makePicture(
        40, 30, [](int x, int, int c) { return 100 + (c > 0 && x % 10 == 0 ? 10 : 0); });
    EXPECT_EQ(hybrid.greyScaleTest(tinted.get()), 0);
}

TEST_F(EngineTest, GreyPictureGetsTextureMaps) {
    // First bytes: row 0: 10, 20, 40; row 1: 10, 25, 45.
    const int values[2][3] = {{10, 20, 40}, {10, 25, 45}};
    Image picture = makePicture(3, 2, [&](int x, int y, int) { return values[y][x]; });
    load(picture.get());
    ASSERT_TRUE(ZORVSEMarker::m_isGreyScale);
    ASSERT_NE(ZORVSEMarker::m_texHor, nullptr);
    ASSERT_NE(ZORVSEMarker::m_texVer, nullptr);
    // Each value is a difference to a neighbour: hor[1][0] = 25 - 10 = 15, ver[0][1] = 25 - 20 =
    // 5. The last column looks left (45 - 25 = 20) and the bottom row looks up (45 - 40 = 5). The
    // top-right pixel is 0 in both maps.
    const int hor[2][3] = {{10, 20, 0}, {15, 20, 20}};
    const int ver[2][3] = {{0, 5, 0}, {0, 5, 5}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(ZORV_Row(ZORVSEMarker::m_texHor, y)[x], hor[y][x]) << x << "," << y;
            EXPECT_EQ(ZORV_Row(ZORVSEMarker::m_texVer, y)[x], ver[y][x]) << x << "," << y;
        }
}

// With one column or one row a neighbour is missing on both sides; the 1 x 1 picture only has to
// load and get its map.
TEST_F(EngineTest, TextureOfOnePixelWideOrHighPicturesStaysInside) {
    for (auto size : {cvSize(1, 5), cvSize(5, 1), cvSize(1, 1)}) {
        Image picture =
            makePicture(size.width, size.height, [](int x, int y, int) { return 10 * x + 30 * y; });
        load(picture.get());
        ASSERT_TRUE(ZORVSEMarker::m_isGreyScale);
        ASSERT_NE(ZORVSEMarker::m_texHor, nullptr);
        // The top-right pixel keeps 0; the others see their one neighbour.
        if (size.width == 5) {
            EXPECT_EQ(ZORV_Row(ZORVSEMarker::m_texHor, 0)[0], 10);
        }
        if (size.height == 5) {
            // In a single column the first pixel is also the top-right one, so it keeps 0 although
            // the pixel below differs by 30.
            EXPECT_EQ(ZORV_Row(ZORVSEMarker::m_texVer, 0)[0], 0);
            EXPECT_EQ(ZORV_Row(ZORVSEMarker::m_texVer, 1)[0], 30);
        }
    }
}

}  // namespace
