// The kit's early result: handed over inside the gesture before its final
// result, never shown by the session nor kept in its history.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HostKitFixture.h"

namespace {

struct Early {
    int calls = 0;
    bool busy = false;  // the gesture was still running
    std::vector<uint8_t> mask;
    std::vector<uint32_t> preview;
    std::vector<int32_t> outlines;
    long long objects = -1;
    // What to do inside the handler.
    enum { Nothing, Cancel, CancelFromAnotherThread } then = Nothing;
};

void takeEarly(const ZORVSEHostEarlyResult* r, void* user) {
    Early& e = *static_cast<Early*>(user);
    ++e.calls;
    e.busy = zorvseHostBusy() == 1;
    const size_t n = static_cast<size_t>(r->width) * r->height;
    e.mask.assign(r->mask, r->mask + n);
    e.preview.assign(n, 0);
    EXPECT_EQ(zorvseHostEarlyPreview(e.preview.data(), n - 1), ZORVSE_HOST_BAD_ARGUMENT);
    EXPECT_EQ(zorvseHostEarlyPreview(e.preview.data(), n), ZORVSE_HOST_OK);
    e.outlines.assign(r->outlines, r->outlines + r->outlineValues);
    e.objects = r->objectPixels;
    if (e.then == Early::Cancel) zorvseHostCancel();
    if (e.then == Early::CancelFromAnotherThread) {
        // The refinement goes on only once the other thread's cancel is in.
        std::thread([] { zorvseHostCancel(); }).join();
    }
}

class HostEarlyResult : public HostKitTest {
  protected:
    void SetUp() override { zorvseHostSetEarlyResultHandler(takeEarly, &early_); }
    void TearDown() override {
        zorvseHostSetEarlyResultHandler(nullptr, nullptr);
        HostKitTest::TearDown();
    }
    std::vector<uint32_t> preview() const {
        std::vector<uint32_t> p(pic_.pixels.size());
        EXPECT_EQ(zorvseHostPreview(p.data(), p.size()), ZORVSE_HOST_OK);
        return p;
    }
    Early early_;
};

TEST_F(HostEarlyResult, ComesBeforeTheFinalResultAndStaysOutOfTheHistory) {
    load(1600, 1200);
    zorvseHostSetEarlyResultHandler(nullptr, nullptr);
    ASSERT_EQ(zorvseHostBoxCut(pic_.x1, pic_.y1, 800, pic_.y2), ZORVSE_HOST_OK);
    const std::vector<uint8_t> first = mask();
    zorvseHostSetEarlyResultHandler(takeEarly, &early_);

    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK) << zorvseHostLastError();
    ASSERT_EQ(early_.calls, 1);
    EXPECT_TRUE(early_.busy);
    const std::vector<uint8_t> final = mask();
    EXPECT_NE(early_.mask, final);
    EXPECT_GT(iou(early_.mask), 0.9);
    EXPECT_EQ(early_.objects, std::count(early_.mask.begin(), early_.mask.end(), 1));
    // Its preview is the picture with its own outline painted on, and is
    // there only inside the handler.
    EXPECT_NE(early_.preview, preview());
    std::vector<uint32_t> after(pic_.pixels.size());
    EXPECT_EQ(zorvseHostEarlyPreview(after.data(), after.size()), ZORVSE_HOST_BAD_STATE);
    for (size_t i = 0; i < early_.preview.size(); ++i) {
        if (early_.preview[i] != pic_.pixels[i]) {
            ASSERT_EQ(early_.preview[i], 0xFFFFFF00u) << i;
        }
    }
    ASSERT_GT(early_.outlines.size(), 1u);
    EXPECT_GE(early_.outlines[0], 1);

    // Undo after the box goes back to the result before it, redo to its final one.
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), first);
    ASSERT_EQ(zorvseHostRedo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), final);
    // Refining gestures are handed theirs too; touch-ups and history steps have none.
    const int32_t brush[] = {300, 600, 400, 600};
    ASSERT_EQ(zorvseHostBrush(brush, 4, 20, 0), ZORVSE_HOST_OK);
    EXPECT_EQ(early_.calls, 2);
    ASSERT_EQ(zorvseHostTouchUp(brush, 4, 20, 1), ZORVSE_HOST_OK);
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(early_.calls, 2);
}

TEST_F(HostEarlyResult, ACancelDuringTheRefinementKeepsWhatWasShownBefore) {
    load(1600, 1200);
    ASSERT_EQ(zorvseHostBoxCut(pic_.x1, pic_.y1, 800, pic_.y2), ZORVSE_HOST_OK);
    const std::vector<uint8_t> before = mask();
    const std::vector<uint32_t> previewBefore = preview();
    const long long objects = zorvseHostObjectPixels();
    for (const auto then : {Early::Cancel, Early::CancelFromAnotherThread}) {
        early_ = Early{};
        early_.then = then;
        EXPECT_EQ(boxCut(), ZORVSE_HOST_CANCELLED) << then;
        EXPECT_EQ(early_.calls, 1);
        EXPECT_EQ(mask(), before);
        EXPECT_EQ(preview(), previewBefore);
        EXPECT_EQ(zorvseHostObjectPixels(), objects);
        EXPECT_EQ(zorvseHostCanRedo(), 0);
    }
    // The cancellation does not reach the next gesture.
    early_ = Early{};
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK) << zorvseHostLastError();
    EXPECT_EQ(early_.calls, 1);
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), before);
}

TEST_F(HostEarlyResult, IsNotHandedOverAtTheWorkingSize) {
    load(320, 240);
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    EXPECT_EQ(early_.calls, 0);
}

}  // namespace
