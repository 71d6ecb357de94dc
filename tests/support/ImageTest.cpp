/*
 * Checks image creation, the size limits, row addressing and release. A LogCapture stands in each
 * refusal test before the call, so the error line can be compared as text.
 */
#include <gtest/gtest.h>

#include <climits>

#include "LogCapture.h"
#include "ZORVSEImage.h"

TEST(Image, NonPositiveSizeLogsMemoryCrashAndCreatesNothing) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{0, 5}, Case{5, 0}, Case{-3, 4}, Case{4, INT_MIN}}) {
        LogCapture log;
        IplImage* img = ZORV_CreateMask(c.w, c.h, "someFunction", 42);
        EXPECT_EQ(img, nullptr);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"E/Error: MEMORY_CRASH : someFunction 42"});
    }
}

TEST(Image, OversizedImageIsRefusedWithAnErrorLine) {
    LogCapture log;
    EXPECT_EQ(ZORV_CreateColour(70000, 70000, "bigOne", 3), nullptr);
    EXPECT_TRUE(log.hasPrefix("E/Error: bigOne: "));
    // INT_MAX times 2 overflows an int even with a last factor of 1, while 4000 * 3000 * 4 =
    // 48,000,000 is well within range.
    EXPECT_FALSE(ZORV_ImageSizeFits(INT_MAX, 2, 1));
    EXPECT_TRUE(ZORV_ImageSizeFits(4000, 3000, 4));
}

TEST(Image, RowsFollowThePaddedStride) {
    IplImage* img = ZORV_CreateColour(7, 3, "t", 1);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->widthStep % 4, 0);
    // Rows are widthStep apart, which padding can make larger than the pixel data.
    EXPECT_EQ(ZORV_Row(img, 2) - ZORV_Row(img, 0), 2 * img->widthStep);
    ZORV_ReleaseImage(&img);
    EXPECT_EQ(img, nullptr);
    ZORV_ReleaseImage(&img);  // releasing null is a no-op
}
