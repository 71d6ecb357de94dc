// Outlines on the bundled photo, as the README's session draws them.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "ZORVSEHost.h"

namespace {

// Loads the photo for each test and closes the session afterwards. A fatal failure in SetUp skips
// the test body, so a missing photo is reported there and not as a failed cut.
class HostPhotoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const cv::Mat bgr = cv::imread(std::string(ZORVSE_SOURCE_DIR) + "/examples/coffee.png");
        ASSERT_FALSE(bgr.empty());
        w_ = bgr.cols;
        // bgr.step is the row length in bytes, so rows with padding are read correctly.
        ASSERT_EQ(zorvseHostLoadBytes(bgr.cols, bgr.rows, bgr.data, bgr.step, ZORVSE_HOST_BGR),
                  ZORVSE_HOST_OK);
    }
    void TearDown() override { zorvseHostClose(); }

    std::vector<uint8_t> mask() const {
        std::vector<uint8_t> m(static_cast<size_t>(zorvseHostWidth()) * zorvseHostHeight());
        EXPECT_EQ(zorvseHostMask(m.data(), m.size(), 1, 0), ZORVSE_HOST_OK);
        return m;
    }
    // Object pixels inside the rectangle, corners inclusive.
    long objectIn(const std::vector<uint8_t>& m, int x1, int y1, int x2, int y2) const {
        long n = 0;
        // w_ is the row length of the mask, so m must cover the full loaded photo.
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += m[static_cast<size_t>(y) * w_ + x];
        return n;
    }
    int w_ = 0;
};

TEST_F(HostPhotoTest, RemovingOutlineTakesTheSpoonAwayAndAddingOneBringsItBack) {
    ASSERT_EQ(zorvseHostBoxCut(72, 10, 482, 392), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> cut = mask();
    const int32_t spoon[] = {315, 210, 410, 210, 410, 330, 315, 330};
    const long enclosed = objectIn(cut, 315, 210, 410, 330);
    // The rectangle holds 96 x 121 = 11616 pixels, so the cut must have taken in most of it.
    ASSERT_GT(enclosed, 10000);

    ASSERT_EQ(zorvseHostOutline(spoon, 8, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> removed = mask();
    const long left = objectIn(removed, 315, 210, 410, 330);
    // At least half must go; doubling avoids rounding.
    EXPECT_LE(2 * left, enclosed);

    ASSERT_EQ(zorvseHostOutline(spoon, 8, 1), ZORVSE_HOST_OK) << zorvseHostLastError();
    const long back = objectIn(mask(), 315, 210, 410, 330) - left;
    // With 11000 enclosed and 3000 left, 8000 were removed and at least 4000 must return.
    EXPECT_GE(2 * back, enclosed - left);
}

}  // namespace
