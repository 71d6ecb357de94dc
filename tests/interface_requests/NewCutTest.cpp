// beginNewCut: the next cut ignores the result shown but keeps the history.
#include <gtest/gtest.h>

#include <functional>

#include "LogCapture.h"
#include "RequestFixture.h"

namespace {

constexpr int kW = 160, kH = 120;

class NewCut : public RequestTest {
  protected:
    void SetUp() override {
        RequestTest::SetUp();
        pic_ = syntheticEllipse(kW, kH, false);
        makeReady(pic_.pixels, kW, kH);
    }
    // A box gesture, then processSegment; the host mask (0 = object).
    std::vector<uint8_t> box(int x1, int y1, int x2, int y2) {
        setBoxGesture(kW, kH, x1, y1, x2, y2);
        std::vector<uint32_t> preview = pic_.pixels;
        std::vector<uint8_t> mask(pic_.pixels.size(), 7);
        EXPECT_EQ(processSegment(kW, kH, kW, preview.data(), mask.data()), 0);
        return mask;
    }
    static long objects(const std::vector<uint8_t>& m) {
        long n = 0;
        for (uint8_t v : m) n += v == 0;
        return n;
    }
    // The object's box, and a small box on its left part.
    std::vector<uint8_t> whole() { return box(pic_.x1, pic_.y1, pic_.x2, pic_.y2); }
    std::vector<uint8_t> leftPart() { return box(pic_.x1, pic_.y1, kW / 2, pic_.y2); }
    SyntheticPicture pic_;
};

TEST_F(NewCut, IgnoresTheResultShownAndUndoReturnsToIt) {
    const std::vector<uint8_t> fresh = leftPart();  // on an empty history
    const std::vector<uint8_t> first = whole();     // refines: the whole object
    ASSERT_GT(objects(first), objects(fresh) + 1000);
    const int entries = historyEntries();

    beginNewCut();
    EXPECT_EQ(leftPart(), fresh);  // as on an empty history: no merge with `first`
    EXPECT_EQ(historyEntries(), entries + 1);
    std::vector<uint32_t> preview(pic_.pixels.size());
    std::vector<uint8_t> mask(pic_.pixels.size(), 7);
    undo(preview.data(), mask.data());
    EXPECT_EQ(mask, first);
    redo(preview.data(), mask.data());
    EXPECT_EQ(mask, fresh);
}

TEST_F(NewCut, HoldsForTheNextRequestOnly) {
    std::vector<uint32_t> preview(pic_.pixels.size());
    std::vector<uint8_t> mask(pic_.pixels.size());
    struct Ender {
        const char* what;
        std::function<void()> request;
    };
    for (const Ender& e : {
             Ender{"a cancelled cut", [&] {
                       cancelSegmentation();
                       const std::vector<uint8_t> untouched(mask.size(), 7);
                       EXPECT_EQ(box(0, 0, 20, 20), untouched);
                       initSegmentationEngine(0);  // clears the cancellation
                   }},
             Ender{"a request without a gesture", [&] { processSegment(kW, kH, kW, preview.data(), mask.data()); }},
             Ender{"undo and redo", [&] {
                       undo(preview.data(), mask.data());
                       beginNewCut();
                       redo(preview.data(), mask.data());
                   }},
             Ender{"a touch-up", [&] {
                       setMarkerImage(kW, kH, std::vector<int32_t>(mask.size(), 0).data(), 2);
                       cutOutImage(kW, kH, kW, preview.data(), mask.data());
                   }},
         }) {
        resetSegmentationInterface();
        const std::vector<uint8_t> first = whole();
        const int entries = historyEntries();
        beginNewCut();
        e.request();
        // The next cut refines the result shown again: the object beyond the
        // small box stays.
        const std::vector<uint8_t> next = leftPart();
        EXPECT_GE(objects(next), objects(first)) << e.what;
        EXPECT_GE(historyEntries(), entries + 1) << e.what;
    }
}

TEST_F(NewCut, IsRefusedWithoutAnEngine) {
    deinitSegmentation();
    LogCapture log;
    EXPECT_EQ(beginNewCut(), 0);
    EXPECT_TRUE(log.contains("E/Error: beginNewCut: no picture and engine ready"));
}

}  // namespace
