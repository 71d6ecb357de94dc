// The byte mask handed to the host: inverted, unpadded, every column written.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DeliveryFixture.h"
#include "LogCapture.h"

namespace {

struct MaskCase {
    int width, height;
};

class MaskDelivery : public DeliveryTest, public ::testing::WithParamInterface<MaskCase> {};

// Widths that leave remainders for the last column quarter, or make the
// first three quarters empty, and rows padded inside the image.
TEST_P(MaskDelivery, WritesInvertedMaskIntoEveryByte) {
    const auto [w, h] = GetParam();
    auto isObject = [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; };
    plantMask(w, h, isObject);
    // One guard byte past the end catches writes beyond W x H.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h + 1, 0x77);
    loadMaskImageInfo(mask.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(mask[static_cast<size_t>(y) * w + x], isObject(x, y) ? 0 : 255)
                << "at (" << x << ", " << y << ") of " << w << " x " << h;
    EXPECT_EQ(mask.back(), 0x77);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MaskDelivery,
                         ::testing::Values(MaskCase{4, 4}, MaskCase{1, 5}, MaskCase{3, 2},
                                           MaskCase{7, 3}, MaskCase{321, 9}, MaskCase{64, 48}));

TEST_F(DeliveryTest, OneObjectPixelGivesOneZeroAmongFifteen) {
    plantBoxes(4, 4, {{2, 1, 2, 1}});
    std::vector<uint8_t> mask(16, 0x77);
    loadMaskImageInfo(mask.data());
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 255), 15);
    EXPECT_EQ(mask[1 * 4 + 2], 0);
}

TEST_F(DeliveryTest, MaskDeliveryRefusesNullBufferAndMissingResult) {
    LogCapture log;
    loadMaskImageInfo(nullptr);  // no result yet either
    EXPECT_TRUE(log.contains("E/Error: loadMaskImageInfo: no result mask to deliver"));

    plantBoxes(4, 4, {{0, 0, 1, 1}});
    log.clear();
    loadMaskImageInfo(nullptr);
    EXPECT_TRUE(log.contains("E/Error: loadMaskImageInfo: null output buffer"));

    freeLocalBuffers();
    std::vector<uint8_t> mask(16, 0x77);
    log.clear();
    loadMaskImageInfo(mask.data());
    EXPECT_TRUE(log.contains("E/Error: loadMaskImageInfo: no result mask to deliver"));
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0x77), 16);
}

}  // namespace
