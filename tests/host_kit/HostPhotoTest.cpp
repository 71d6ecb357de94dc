// Outlines on the bundled photo: the README's session, a uniform part of the
// saucer and a loose outline.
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
    ASSERT_GT(enclosed, 10000);

    ASSERT_EQ(zorvseHostOutline(spoon, 8, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> removed = mask();
    const long left = objectIn(removed, 315, 210, 410, 330);
    EXPECT_LE(2 * left, enclosed);

    ASSERT_EQ(zorvseHostOutline(spoon, 8, 1), ZORVSE_HOST_OK) << zorvseHostLastError();
    const long back = objectIn(mask(), 315, 210, 410, 330) - left;
    EXPECT_GE(10 * back, 9 * (enclosed - left));
}

// Over a uniform part of the saucer nothing in the picture argues with the
// outline: its inside goes.
TEST_F(HostPhotoTest, RemovingOutlineOverAUniformPartTakesItsInside) {
    ASSERT_EQ(zorvseHostBoxCut(72, 10, 482, 392), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> cut = mask();
    struct Part {
        int x1, y1, x2, y2;
    };
    for (const Part& p : {Part{100, 250, 160, 330}, Part{180, 280, 230, 340}}) {
        const long enclosed = objectIn(cut, p.x1, p.y1, p.x2, p.y2);
        ASSERT_GT(enclosed, 2000);
        const int32_t outline[] = {p.x1, p.y1, p.x2, p.y1, p.x2, p.y2, p.x1, p.y2};
        ASSERT_EQ(zorvseHostOutline(outline, 8, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
        const long area = long{p.x2 - p.x1 + 1} * (p.y2 - p.y1 + 1);
        EXPECT_LE(10 * objectIn(mask(), p.x1, p.y1, p.x2, p.y2), area) << p.x1 << "," << p.y1;
        ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    }
}

// The table right of the saucer kept by mistake (a touch-up), and a
// removing outline drawn 25 pixels off the saucer's edge: the strip of table
// between the line and the saucer goes as well.
TEST_F(HostPhotoTest, LooseRemovingOutlineSnapsToTheSaucersEdge) {
    ASSERT_EQ(zorvseHostBoxCut(72, 10, 482, 392), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> cut = mask();
    const int32_t table[] = {515, 170, 515, 270};
    ASSERT_EQ(zorvseHostTouchUp(table, 4, 45, 1), ZORVSE_HOST_OK);
    const std::vector<uint8_t> kept = mask();
    constexpr int kLine = 503;  // the saucer's right edge is at about x = 478
    const int32_t outline[] = {kLine, 110, 599, 110, 599, 330, kLine, 330};
    ASSERT_EQ(zorvseHostOutline(outline, 8, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
    const std::vector<uint8_t> after = mask();
    long strip = 0, left = 0, object = 0, lost = 0;
    for (size_t i = 0; i < cut.size(); ++i) {
        const int x = static_cast<int>(i % w_);
        if (!cut[i] && kept[i] && x < kLine) {
            ++strip;
            left += after[i];
        }
        object += cut[i];
        lost += cut[i] && !after[i];
    }
    ASSERT_GT(strip, 2000);
    EXPECT_LE(10 * left, strip);
    EXPECT_LE(100 * lost, object);
}

}  // namespace
