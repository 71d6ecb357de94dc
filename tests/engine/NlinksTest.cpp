// The contrast coefficient and the n-link weights of the working picture.

#include <cmath>
#include <cstring>

#include "EngineFixture.h"
#include "ZORVSEPool.h"

namespace {

// Diagonal weights carry this extra factor of about 1/sqrt(2), a diagonal neighbour being sqrt(2)
// times as far away as a straight one.
constexpr float kDiagonal = static_cast<float>(0.7071067932881648);

// With no contrast the sum of squared differences is 0, and 0.5 / sum would divide by zero; beta
// must come out as 0, so that exp(0) = 1 leaves only the distance factors.
TEST_F(EngineTest, FlatPictureHasZeroBetaAndFullWeights) {
    Image picture = makeImage(7, 5, 3, 77);
    load(picture.get());
    EXPECT_EQ(engine->m_beta, 0.0);
    const ZORVSENlinkWeights* w = engine->m_nlinkWeights;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Each pixel stores links to its left, upper-left, upper and upper-right neighbours,
            // in that order; a link that would leave the picture is 0.
            const float* r = w[y * 7 + x].w;
            EXPECT_EQ(r[0], x >= 1 ? 1.0f : 0.0f);
            EXPECT_EQ(r[1], x >= 1 && y >= 1 ? kDiagonal : 0.0f);
            EXPECT_EQ(r[2], y >= 1 ? 1.0f : 0.0f);
            EXPECT_EQ(r[3], y >= 1 && x <= 5 ? kDiagonal : 0.0f);
        }
}

TEST_F(EngineTest, TwoPixelPictureBetaFromOnePair) {
    Image picture = makePicture(2, 1, [](int x, int, int c) { return x == 1 && c == 0 ? 10 : 0; });
    load(picture.get());
    // One pair with d^2 = 100 gives beta = 1 * 0.5 / 100 = 0.005, and the weight is exp(-0.005 *
    // 100) = exp(-0.5).
    EXPECT_DOUBLE_EQ(engine->m_beta, 0.005);
    EXPECT_NEAR(engine->m_nlinkWeights[1].w[0], 0.6065307f, 1e-7);
    EXPECT_EQ(engine->m_nlinkWeights[0].w[0], 0.0f);
}

// Reference weights straight from exp(-beta * d^2), per pair.
TEST_F(EngineTest, WeightsMatchTheContrastFormula) {
    Image picture =
        makePicture(9, 6, [](int x, int y, int c) { return (x * 37 + y * 11 + c * 5) % 64; });
    load(picture.get());
    // Taken from the engine, so this test checks the weights given beta, not beta itself.
    const double beta = engine->m_beta;
    auto expected = [&](int x, int y, int qx, int qy) {
        double e = 0;
        for (int c = 0; c < 3; ++c) {
            const double d = double(picture.at(x, y)[c]) - picture.at(qx, qy)[c];
            e += d * d;
        }
        return std::exp(-beta * e);
    };
    // Row 0 and the first and last columns are skipped, so all four neighbours exist.
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 8; ++x) {
            const float* r = engine->m_nlinkWeights[y * 9 + x].w;
            EXPECT_NEAR(r[0], expected(x, y, x - 1, y), 1e-5);
            EXPECT_NEAR(r[1], 0.70710679 * expected(x, y, x - 1, y - 1), 1e-5);
            EXPECT_NEAR(r[2], expected(x, y, x, y - 1), 1e-5);
            EXPECT_NEAR(r[3], 0.70710679 * expected(x, y, x + 1, y - 1), 1e-5);
        }
}

// A black-and-white checkerboard: the contrast sum exceeds 2^31.
TEST_F(EngineTest, HighContrastSumDoesNotOverflow) {
    Image picture = makePicture(320, 240, [](int x, int y, int) { return (x + y) % 2 ? 255 : 0; });
    load(picture.get());
    // Straight pairs differ by 255 in every channel, diagonal pairs are equal.
    const double straight = 320.0 * 239 + 319.0 * 240;
    // All neighbour pairs, diagonals included: 153040 straight + 152482 diagonal = 305522. The
    // equal diagonal pairs add nothing to the sum but still count here.
    const double pairs = 4.0 * 320 * 240 - 3 * 320 - 3 * 240 + 2;
    const double sum = straight * 3 * 255 * 255;
    EXPECT_GT(sum, 2147483648.0);
    EXPECT_DOUBLE_EQ(engine->m_beta, pairs * (0.5 / sum));
}

TEST_F(EngineTest, WeightsDoNotDependOnThreadCount) {
    Image picture =
        makePicture(321, 239, [](int x, int y, int c) { return (x * x + y * 3 + c * 17) % 256; });
    const int saved = maxThreads();
    setMaxThreads(1);
    load(picture.get());
    const size_t bytes = sizeof(ZORVSENlinkWeights) * 321 * 239;
    // Copied before the second load, which may overwrite or replace the engine's weights.
    std::vector<char> one(bytes);
    std::memcpy(one.data(), engine->m_nlinkWeights, bytes);
    const double beta = engine->m_beta;
    setMaxThreads(8);
    load(picture.get());
    setMaxThreads(saved);
    EXPECT_EQ(engine->m_beta, beta);
    // Compares bytes, so even a last-bit rounding difference between 1 and 8 threads fails.
    EXPECT_EQ(std::memcmp(one.data(), engine->m_nlinkWeights, bytes), 0);
}

}  // namespace
