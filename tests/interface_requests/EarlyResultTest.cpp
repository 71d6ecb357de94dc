// The early result: the working cut handed to the host between the working
// cuts and the full-resolution edge, outside the history.
#include <gtest/gtest.h>

#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "RequestFixture.h"
#include "ZORVSELabels.h"

namespace {

// 640 x 480 is four times the working size: the cut runs in two steps.
constexpr int kW = 640, kH = 480;

// What the handler saw, taken with the delivery functions inside it.
struct Seen {
    int calls = 0;
    std::vector<uint8_t> mask;      // host format, 0 = object
    std::vector<uint32_t> preview;  // the plain picture with the early outline
    std::vector<int32_t> outline;   // fetch_path_array
    std::vector<uint8_t> expected;  // the working labels raised by nearest neighbour (host format)
    const std::vector<uint32_t>* picture = nullptr;
    const std::vector<int32_t>* marks = nullptr;  // the gesture's marker; 0 = unmarked
    bool cancel = false;
};

std::vector<int32_t> takeOutline() {
    int32_t* array = nullptr;
    int32_t count = 0;
    fetch_path_array(&array, &count);
    std::vector<int32_t> out(array, array + count);
    releasePathArray(array);
    return out;
}

void onEarly(void* user) {
    Seen& s = *static_cast<Seen*>(user);
    ++s.calls;
    s.mask.assign(s.picture->size(), 7);
    loadMaskImageInfo(s.mask.data());
    s.outline = takeOutline();  // found before the handler runs
    s.preview = *s.picture;
    loadBlendedImageInfo(s.preview.data());
    // The working labels of this cut, scaled up by OpenCV itself; unmarked
    // pixels stay background (a box on an empty history).
    const IplImage* labels = ZORVSEMarker::m_labelImage;
    cv::Mat working(labels->height, labels->width, CV_8UC1);
    for (int y = 0; y < labels->height; ++y)
        for (int x = 0; x < labels->width; ++x)
            working.at<uint8_t>(y, x) = isObjectLabel(reinterpret_cast<const uint8_t*>(
                                            labels->imageData + y * labels->widthStep)[x])
                                            ? 0
                                            : 255;
    cv::Mat full;
    cv::resize(working, full, cv::Size(kW, kH), 0, 0, cv::INTER_NEAREST);
    s.expected.assign(full.data, full.data + full.total());
    for (size_t i = 0; i < s.expected.size(); ++i)
        if ((*s.marks)[i] == 0) s.expected[i] = 255;
    if (s.cancel) cancelSegmentation();
}

class EarlyResult : public RequestTest {
  protected:
    void SetUp() override {
        RequestTest::SetUp();
        pic_ = syntheticEllipse(kW, kH, false);
        makeReady(pic_.pixels, kW, kH);
        seen_.picture = &pic_.pixels;
        seen_.marks = &marks_;
    }
    void TearDown() override {
        setEarlyResultHandler(nullptr, nullptr);
        RequestTest::TearDown();
    }
    // A box gesture and its request; the host mask, preview and outline.
    struct Delivered {
        std::vector<uint8_t> mask;
        std::vector<uint32_t> preview;
        std::vector<int32_t> outline;
    };
    Delivered box(int x1, int y1, int x2, int y2) {
        marks_.assign(pic_.pixels.size(), 0);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) marks_[static_cast<size_t>(y) * kW + x] = 4;
        setBoxGesture(kW, kH, x1, y1, x2, y2);
        Delivered d{std::vector<uint8_t>(pic_.pixels.size(), 7), pic_.pixels, {}};
        EXPECT_EQ(processSegment(kW, kH, kW, d.preview.data(), d.mask.data()), 0);
        d.outline = takeOutline();
        return d;
    }
    Delivered wholeBox() { return box(pic_.x1, pic_.y1, pic_.x2, pic_.y2); }
    SyntheticPicture pic_;
    std::vector<int32_t> marks_;
    Seen seen_;
};

TEST_F(EarlyResult, IsTheWorkingCutScaledUpAndLeavesTheFinalResultAsWithout) {
    const Delivered without = wholeBox();
    resetSegmentationInterface();
    setEarlyResultHandler(onEarly, &seen_);
    const Delivered with = wholeBox();
    ASSERT_EQ(seen_.calls, 1);
    EXPECT_EQ(seen_.mask, seen_.expected);
    EXPECT_NE(seen_.mask, with.mask);  // the edge is cut again afterwards
    // Its preview and outline are its own: painted where its outline runs.
    EXPECT_NE(seen_.preview, pic_.pixels);
    ASSERT_GT(seen_.outline.size(), 1u);
    EXPECT_NE(seen_.outline, with.outline);
    // The final delivery is the one a request without a handler makes.
    EXPECT_EQ(with.mask, without.mask);
    EXPECT_EQ(with.preview, without.preview);
    EXPECT_EQ(with.outline, without.outline);
}

TEST_F(EarlyResult, NeverEntersTheHistory) {
    const Delivered first = box(pic_.x1, pic_.y1, kW / 2, pic_.y2);
    const int entries = historyEntries();
    setEarlyResultHandler(onEarly, &seen_);
    beginNewCut();
    const Delivered second = wholeBox();
    ASSERT_EQ(seen_.calls, 1);
    EXPECT_EQ(historyEntries(), entries + 1);
    std::vector<uint32_t> preview(pic_.pixels.size());
    std::vector<uint8_t> mask(pic_.pixels.size(), 7);
    undo(preview.data(), mask.data());
    EXPECT_EQ(mask, first.mask);
    redo(preview.data(), mask.data());
    EXPECT_EQ(mask, second.mask);
}

TEST_F(EarlyResult, ACancelInTheHandlerEndsTheRequestWithoutAResult) {
    const Delivered first = wholeBox();
    const int entries = historyEntries();
    seen_.cancel = true;
    setEarlyResultHandler(onEarly, &seen_);
    beginNewCut();
    const Delivered cancelled = box(pic_.x1, pic_.y1, kW / 2, pic_.y2);
    EXPECT_EQ(seen_.calls, 1);
    EXPECT_EQ(cancelled.mask, std::vector<uint8_t>(pic_.pixels.size(), 7));
    EXPECT_EQ(cancelled.preview, opaque(pic_.pixels));
    EXPECT_EQ(cancelled.outline, std::vector<int32_t>{0});  // not the early outline
    EXPECT_EQ(historyEntries(), entries);
    std::vector<uint32_t> preview(pic_.pixels.size());
    std::vector<uint8_t> mask(pic_.pixels.size(), 7);
    redo(preview.data(), mask.data());  // nothing to redo: the result shown again
    EXPECT_EQ(mask, first.mask);
}

TEST_F(EarlyResult, IsNotOfferedWithoutAFullResolutionStep) {
    deinitSegmentation();
    const SyntheticPicture small = syntheticEllipse(320, 240, false);
    makeReady(small.pixels, 320, 240);
    setEarlyResultHandler(onEarly, &seen_);
    setBoxGesture(320, 240, small.x1, small.y1, small.x2, small.y2);
    std::vector<uint32_t> preview = small.pixels;
    std::vector<uint8_t> mask(small.pixels.size(), 7);
    processSegment(320, 240, 320, preview.data(), mask.data());
    EXPECT_EQ(seen_.calls, 0);
    EXPECT_NE(mask[0], 7);
}

}  // namespace
