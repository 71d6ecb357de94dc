// doSegmentationBB: the box becomes an outline stroke, with the rectangle
// rules for corners in any order and boxes reaching outside the picture.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "BoxInsideCases.h"
#include "RequestFixture.h"

namespace {

using Points = std::vector<int32_t>;

// Runs a box request on a plain grey picture and returns the stroke it left in the shared state.
// The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
Points strokeAfterBox(int w, int h, int x1, int y1, int x2, int y2) {
    const std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFF808080u);
    std::vector<uint8_t> mask(px.size());
    EXPECT_EQ(doSegmentationBB(w, h, px.data(), x1, y1, x2, y2, mask.data()), 0);
    return ZORVSEMarker::currentStroke.points;
}

// The 4 x 3 box has 12 pixels, of which 2 are inside, so the outline has 10 points. It starts at
// the top left corner and ends just below it, without repeating the start.
const Points kBox10_20_13_22 = {10, 20, 11, 20, 12, 20, 13, 20, 13, 21,
                                13, 22, 12, 22, 11, 22, 10, 22, 10, 21};

TEST_F(RequestTest, BoxOutlineRunsClockwiseWithEachCornerOnce) {
    EXPECT_EQ(strokeAfterBox(40, 30, 10, 20, 13, 22), kBox10_20_13_22);
    EXPECT_EQ(ZORVSEMarker::currentStroke.strokeType, 0);
}

TEST_F(RequestTest, BoxCornersInAnyOrderGiveTheSameOutline) {
    // Here both coordinates are swapped; the next line swaps only x, so each axis has to be
    // ordered by itself.
    EXPECT_EQ(strokeAfterBox(40, 30, 13, 22, 10, 20), kBox10_20_13_22);
    EXPECT_EQ(strokeAfterBox(40, 30, 13, 20, 10, 22), kBox10_20_13_22);
}

// The right and bottom edges, 5 and 4, are pulled in to column 2 and row 1. A 3 x 2 box has no
// inner pixel, so all six pixels are outline points.
TEST_F(RequestTest, BoxReachingOutsideIsClippedToThePicture) {
    // (-3, -1)-(2, 1) on a 3 x 2 picture is the whole picture (0, 0)-(2, 1).
    EXPECT_EQ(strokeAfterBox(3, 2, -3, -1, 5, 4), (Points{0, 0, 1, 0, 2, 0, 2, 1, 1, 1, 0, 1}));
}

TEST_F(RequestTest, BoxOutsideThePictureIsRefusedAndMaskUntouched) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const int w = 20, h = 10;
    const std::vector<uint32_t> px(w * h, 0xFF101010u);
    // The boxes lie right, left, below and above, the first starting at column 20, one past the
    // last. The final one spans the whole range of int in y, so its height would overflow if
    // computed in 32 bits.
    for (const Case& c : {Case{20, 0, 25, 5}, Case{-5, 2, -1, 8}, Case{0, 10, 19, 12},
                          Case{5, -9, 9, -1}, Case{INT32_MIN, INT32_MIN, -1, INT32_MAX}}) {
        LogCapture log;
        std::vector<uint8_t> mask(w * h, 9);
        EXPECT_EQ(doSegmentationBB(w, h, px.data(), c.x1, c.y1, c.x2, c.y2, mask.data()), 0);
        EXPECT_TRUE(log.hasPrefix("E/Error: doSegmentationBB: rectangle ("));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(mask, std::vector<uint8_t>(w * h, 9));
        EXPECT_EQ(pHybrid, nullptr);  // no state was started
    }
}

TEST_F(RequestTest, BoxRequestRefusesNullBuffersAndBadSizes) {
    LogCapture log;
    const std::vector<uint32_t> px(16, 0xFF000000u);
    std::vector<uint8_t> mask(16, 9);
    doSegmentationBB(4, 4, nullptr, 0, 0, 3, 3, mask.data());
    doSegmentationBB(4, 4, px.data(), 0, 0, 3, 3, nullptr);
    doSegmentationBB(0, 4, px.data(), 0, 0, 3, 3, mask.data());
    doSegmentationBB(4, -1, px.data(), 0, 0, 3, 3, mask.data());
    // 65536 x 65536 is 2 to the power 32, which wraps to 0 in 32-bit arithmetic; the product must
    // be taken in a wider type to be refused.
    doSegmentationBB(1 << 16, 1 << 16, px.data(), 0, 0, 3, 3, mask.data());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 5u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("E/Error: doSegmentationBB: null buffer", 0), 0u);
    EXPECT_EQ(lines[1].rfind("E/Error: doSegmentationBB: null buffer", 0), 0u);
    EXPECT_EQ(lines[2], "E/Error: doSegmentationBB: invalid picture size 0 x 4");
    EXPECT_EQ(lines[3], "E/Error: doSegmentationBB: invalid picture size 4 x -1");
    EXPECT_EQ(lines[4], "E/Error: doSegmentationBB: invalid picture size 65536 x 65536");
    EXPECT_EQ(mask, std::vector<uint8_t>(16, 9));
}

}  // namespace

namespace {

TEST_F(RequestTest, BoxNeverMarksObjectOutsideItself) {
    // The case is copied because boxInsidePicture replaces its -1 entries with real coordinates,
    // and the shared list is const.
    for (BoxInsideCase c : boxInsideCases()) {
        const SyntheticPicture p = boxInsidePicture(c);
        std::vector<uint8_t> mask(p.pixels.size(), 7);
        ASSERT_EQ(doSegmentationBB(c.w, c.h, p.pixels.data(), c.x1, c.y1, c.x2, c.y2, mask.data()), 0);
        // Only 0 counts as object. A mask left at 7 therefore passes too, which allows for tiny
        // boxes that yield no cut.
        EXPECT_EQ(objectOutsideBox(mask, c, [](uint8_t v) { return v == 0; }), 0) << describe(c);
    }
}

}  // namespace
