// processSegment's paths that do not depend on the cut: no gesture, the
// end-of-request steps, and refused calls.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "RequestFixture.h"
#include "ZORVSEImage.h"

namespace {

constexpr int kW = 13, kH = 6;

TEST_F(RequestTest, WithoutMarkerImageShowsPlainPictureAndKeepsMask) {
    const auto px = distinctPicture(kW, kH);
    makeReady(px, kW, kH);
    std::vector<uint32_t> preview(kW * kH, 0xDEADBEEFu);
    std::vector<uint8_t> mask(kW * kH, 0x5A);
    EXPECT_EQ(processSegment(kW, kH, kW, preview.data(), mask.data()), 0);
    EXPECT_EQ(preview, opaque(px));
    EXPECT_EQ(mask, std::vector<uint8_t>(kW * kH, 0x5A));
    EXPECT_NE(pHybrid, nullptr);  // still Ready
}

TEST_F(RequestTest, EndOfRequestReleasesBuffersAndClearsExitRequest) {
    const auto px = distinctPicture(kW, kH);
    makeReady(px, kW, kH);
    g_resultMask = ZORV_CreateMask(kW, kH, "test", 0);
    g_exitStatus = 1;  // an exit request without a cancelled cut
    std::vector<uint32_t> preview(kW * kH);
    std::vector<uint8_t> mask(kW * kH);
    // The planted result stands for one left by an earlier step: it is shown
    // and released.
    cvZero(g_resultMask);
    EXPECT_EQ(processSegment(kW, kH, kW, preview.data(), mask.data()), 0);
    EXPECT_EQ(g_resultMask, nullptr);
    EXPECT_EQ(g_markerImage, nullptr);
    EXPECT_EQ(g_exitStatus.load(), 0);
    EXPECT_NE(pHybrid, nullptr);
}

TEST_F(RequestTest, ExitAfterCancelTearsStateDownAndReturnsMinusOne) {
    const auto px = distinctPicture(kW, kH);
    makeReady(px, kW, kH);
    g_exitStatus = 1;
    ZORVSEMarker::m_exitApp = true;
    std::vector<uint32_t> preview(kW * kH);
    std::vector<uint8_t> mask(kW * kH, 7);
    EXPECT_EQ(processSegment(kW, kH, kW, preview.data(), mask.data()), -1);
    EXPECT_EQ(pHybrid, nullptr);
    EXPECT_EQ(ZORVSEMarker::m_originalImage, nullptr);
    EXPECT_EQ(g_exitStatus.load(), 1);  // left for the host to see
    EXPECT_EQ(mask, std::vector<uint8_t>(kW * kH, 7));
}

TEST_F(RequestTest, ExitRequestEndsWithThePictureItToreDown) {
    const auto px = distinctPicture(kW, kH);
    makeReady(px, kW, kH);
    g_exitStatus = 1;
    ZORVSEMarker::m_exitApp = true;
    std::vector<uint32_t> preview(kW * kH);
    std::vector<uint8_t> mask(kW * kH, 7);
    ASSERT_EQ(processSegment(kW, kH, kW, preview.data(), mask.data()), -1);
    // The next picture: a plain cancellation shows the plain picture and
    // keeps the picture loaded.
    makeReady(px, kW, kH);
    cancelSegmentation();
    EXPECT_EQ(processSegment(kW, kH, kW, preview.data(), mask.data()), 0);
    EXPECT_NE(pHybrid, nullptr);
    EXPECT_NE(ZORVSEMarker::m_originalImage, nullptr);
}

TEST_F(RequestTest, ProcessSegmentRefusesNullBuffersAndUnreadyState) {
    LogCapture log;
    std::vector<uint32_t> preview(kW * kH, 3);
    std::vector<uint8_t> mask(kW * kH, 3);
    EXPECT_EQ(processSegment(kW, kH, kW, preview.data(), mask.data()), 0);
    EXPECT_TRUE(log.contains("E/Error: processSegment: no picture and engine ready"));

    const auto px = distinctPicture(kW, kH);
    makeReady(px, kW, kH);
    std::vector<int32_t> marks(kW * kH, 4);
    setMarkerImage(kW, kH, marks.data(), 0);
    log.clear();
    EXPECT_EQ(processSegment(kW, kH, kW, nullptr, mask.data()), 0);
    EXPECT_EQ(processSegment(kW, kH, kW, preview.data(), nullptr), 0);
    EXPECT_TRUE(log.hasPrefix("E/Error: processSegment: null buffer"));
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_NE(g_markerImage, nullptr);  // kept for a corrected call
    EXPECT_EQ(preview, std::vector<uint32_t>(kW * kH, 3));
    EXPECT_EQ(mask, std::vector<uint8_t>(kW * kH, 3));
}

}  // namespace
