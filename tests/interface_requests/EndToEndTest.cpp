// The main job through the host entry points: a box or an outline in, the
// object's mask, preview and outline out.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "RequestFixture.h"
#include "Synthetic.h"
#include "ZORVSEManageUndoRedo.h"

namespace {

// Masks reachable in the history.
int historyEntries() {
    const int n = ZORVSEManageUndoRedo::m_maxSize;
    return (ZORVSEManageUndoRedo::m_current - ZORVSEManageUndoRedo::m_bottom + n) % n;
}

std::vector<int32_t> fetchPath() {
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    std::vector<int32_t> out(array, array + count);
    releasePathArray(array);
    return out;
}

std::vector<uint8_t> boxCut(const SyntheticPicture& p) {
    std::vector<uint8_t> mask(p.pixels.size(), 7);
    EXPECT_EQ(
        doSegmentationBB(p.width, p.height, p.pixels.data(), p.x1, p.y1, p.x2, p.y2, mask.data()),
        0);
    return mask;
}

struct BoxCase {
    const char* name;
    int width, height;
    bool grey;
};

class BoxCut : public RequestTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxCut, DeliversTheObjectInsideTheBox) {
    const BoxCase& c = GetParam();
    const SyntheticPicture p = syntheticEllipse(c.width, c.height, c.grey);
    const std::vector<uint8_t> mask = boxCut(p);
    for (uint8_t v : mask) ASSERT_TRUE(v == 0 || v == 255) << int{v};
    EXPECT_GE(hostMaskIoU(mask, p.truth), 0.9);
    EXPECT_EQ(historyEntries(), 1);
    EXPECT_NE(pHybrid, nullptr);  // Ready for a next gesture
    const std::vector<int32_t> path = fetchPath();
    ASSERT_GT(path.size(), 1u);
    EXPECT_EQ(path[0], 1);  // one ellipse, no hole
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoxCut,
                         ::testing::Values(BoxCase{"Colour320x240", 320, 240, false},
                                           BoxCase{"Grey320x240", 320, 240, true},
                                           BoxCase{"Colour640x480", 640, 480, false},
                                           BoxCase{"Grey640x480", 640, 480, true},
                                           BoxCase{"Colour1920x1080", 1920, 1080, false},
                                           BoxCase{"Grey1920x1080", 1920, 1080, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RequestTest, SecondBoxCutOnAnotherPictureIsIndependentOfTheFirst) {
    const SyntheticPicture left = syntheticEllipse(400, 300, false, 0.3, 0.5, 1);
    const SyntheticPicture right = syntheticEllipse(360, 250, false, 0.7, 0.45, 2);
    const std::vector<uint8_t> alone = boxCut(right);
    boxCut(left);
    const std::vector<uint8_t> after = boxCut(right);
    EXPECT_EQ(after, alone);
    EXPECT_GE(hostMaskIoU(after, right.truth), 0.9);
    EXPECT_EQ(historyEntries(), 1);
}

TEST_F(RequestTest, OddSizedBoxesGiveAValidResult) {
    // Boxes of one pixel, one column and the whole picture, on an odd width.
    const SyntheticPicture p = syntheticEllipse(321, 201, false);
    struct Case {
        int x1, y1, x2, y2;
    };
    for (const Case& c : {Case{160, 100, 160, 100}, Case{160, 0, 160, 200}, Case{0, 0, 320, 200},
                          Case{-50, -50, 1000, 1000}}) {
        std::vector<uint8_t> mask(p.pixels.size(), 7);
        EXPECT_EQ(doSegmentationBB(p.width, p.height, p.pixels.data(), c.x1, c.y1, c.x2, c.y2,
                                   mask.data()),
                  0);
        const bool untouched = mask == std::vector<uint8_t>(mask.size(), 7);
        if (!untouched) {
            for (uint8_t v : mask) ASSERT_TRUE(v == 0 || v == 255);
        }
    }
}

// Disabled while the engine returns the raw cut without merging it into the
// previous result: enable it with that merge.
TEST_F(RequestTest, DISABLED_StepAfterBoxCutRefinesTheShownResult) {
    // A removing outline over the left half of the box-cut object: the next
    // result only loses object pixels, and only near that outline.
    const SyntheticPicture p = syntheticEllipse(320, 240, false);
    const std::vector<uint8_t> first = boxCut(p);
    const int xm = (p.x1 + p.x2) / 2;
    std::vector<int32_t> outline = {p.x1, p.y1, xm, p.y1, xm, p.y2, p.x1, p.y2};
    setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
    std::vector<int32_t> marks(p.pixels.size(), 0);
    for (int y = p.y1; y <= p.y2; ++y)
        for (int x = p.x1; x <= xm; ++x) marks[static_cast<size_t>(y) * p.width + x] = 3;
    setMarkerImage(p.width, p.height, marks.data(), 1);
    std::vector<uint32_t> preview = p.pixels;
    std::vector<uint8_t> second(p.pixels.size(), 7);
    EXPECT_EQ(processSegment(p.width, p.height, p.width, preview.data(), second.data()), 0);
    EXPECT_EQ(historyEntries(), 2);
    size_t removed = 0, farRight = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t i = static_cast<size_t>(y) * p.width + x;
            ASSERT_FALSE(second[i] == 0 && first[i] != 0) << "object added at " << x << ", " << y;
            removed += second[i] != first[i];
            farRight += x > xm + 10 && second[i] != first[i];
        }
    EXPECT_GT(removed, 1000u);
    EXPECT_EQ(farRight, 0u) << "pixels changed beyond the outline's working margin";
}

// An interactive step: outline stroke and marker image, then processSegment.
class InteractiveStep : public RequestTest {
  protected:
    void SetUp() override {
        RequestTest::SetUp();
        pic_ = syntheticEllipse(320, 240, false);
        makeReady(pic_.pixels, pic_.width, pic_.height);
        std::vector<int32_t> outline = {pic_.x1, pic_.y1, pic_.x2, pic_.y1,
                                        pic_.x2, pic_.y2, pic_.x1, pic_.y2};
        setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
        std::vector<int32_t> marks(pic_.pixels.size(), 0);
        for (int y = pic_.y1; y <= pic_.y2; ++y)
            for (int x = pic_.x1; x <= pic_.x2; ++x) marks[static_cast<size_t>(y) * 320 + x] = 4;
        setMarkerImage(320, 240, marks.data(), 0);
        preview_ = pic_.pixels;
        mask_.assign(pic_.pixels.size(), 7);
    }
    SyntheticPicture pic_;
    std::vector<uint32_t> preview_;
    std::vector<uint8_t> mask_;
};

TEST_F(InteractiveStep, DeliversMaskPreviewAndOutline) {
    EXPECT_EQ(processSegment(320, 240, 320, preview_.data(), mask_.data()), 0);
    EXPECT_GE(hostMaskIoU(mask_, pic_.truth), 0.9);
    size_t painted = 0;
    for (size_t i = 0; i < preview_.size(); ++i)
        if (preview_[i] != pic_.pixels[i]) {
            ASSERT_EQ(preview_[i], 0xFFFFFF00u);
            ++painted;
        }
    EXPECT_GT(painted, 0u);
    EXPECT_EQ(fetchPath()[0], 1);
    EXPECT_EQ(historyEntries(), 1);
    EXPECT_EQ(g_markerImage, nullptr);
    EXPECT_EQ(g_resultMask, nullptr);
}

TEST_F(InteractiveStep, CancelledCutShowsPlainPictureAndKeepsMask) {
    ZORVSEMarker::m_exitApp = true;  // a cancellation pending when the cut starts
    LogCapture log;
    EXPECT_EQ(processSegment(320, 240, 320, preview_.data(), mask_.data()), 0);
    EXPECT_TRUE(log.contains("E/Error: Segmentation canceled due to timeout"));
    EXPECT_EQ(preview_, opaque(pic_.pixels));
    EXPECT_EQ(mask_, std::vector<uint8_t>(mask_.size(), 7));
    EXPECT_EQ(historyEntries(), 0);
    EXPECT_NE(pHybrid, nullptr);
    EXPECT_EQ(fetchPath(), std::vector<int32_t>{0});
}

TEST_F(InteractiveStep, CancelledCutAfterExitRequestTearsDown) {
    ZORVSEMarker::m_exitApp = true;
    g_exitStatus = 1;
    EXPECT_EQ(processSegment(320, 240, 320, preview_.data(), mask_.data()), -1);
    EXPECT_EQ(pHybrid, nullptr);
    EXPECT_EQ(ZORVSEMarker::m_originalImage, nullptr);
    EXPECT_EQ(mask_, std::vector<uint8_t>(mask_.size(), 7));
}

}  // namespace
