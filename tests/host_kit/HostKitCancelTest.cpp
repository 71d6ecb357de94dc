// A cancel from another thread while the kit runs a cut.
#include <atomic>
#include <chrono>
#include <thread>

#include "HostKitFixture.h"

namespace {

TEST_F(HostKitTest, CancelFromAnotherThreadEndsTheCutAndTheNextOneRuns) {
    // Without a gesture running a cancel does nothing.
    load(320, 240);
    zorvseHostCancel();
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    const std::vector<uint8_t> small = mask();

    load(1600, 1200);
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    const std::vector<uint8_t> first = mask();
    const int32_t brush[] = {800, 600, 900, 600};

    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        while (!stop.load()) {
            if (zorvseHostBusy()) zorvseHostCancel();
            std::this_thread::yield();
        }
    });
    const int status = zorvseHostBrush(brush, 4, 20, 0);
    stop = true;
    canceller.join();
    // The cut either stopped or had already delivered, never half of it.
    if (status == ZORVSE_HOST_CANCELLED) {
        EXPECT_EQ(mask(), first);
        EXPECT_EQ(zorvseHostCanUndo(), 0);
    } else {
        EXPECT_EQ(status, ZORVSE_HOST_OK) << zorvseHostLastError();
        EXPECT_EQ(zorvseHostCanUndo(), 1);
        ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    }
    // The cancellation does not reach the next gesture.
    ASSERT_EQ(zorvseHostBrush(brush, 4, 20, 0), ZORVSE_HOST_OK) << zorvseHostLastError();
    EXPECT_EQ(zorvseHostCanUndo(), 1);
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), first);
    EXPECT_FALSE(small.empty());
}

TEST_F(HostKitTest, CancelledBoxLeavesTheResultAndTheHistoryAsTheyWere) {
    load(1600, 1200);
    ASSERT_EQ(boxCut(), ZORVSE_HOST_OK);
    const std::vector<uint8_t> first = mask();
    const int32_t corner[] = {40, 40, 200, 40};
    ASSERT_EQ(zorvseHostTouchUp(corner, 4, 10, 1), ZORVSE_HOST_OK);
    const std::vector<uint8_t> touched = mask();
    std::vector<uint32_t> before(pic_.pixels.size()), preview(pic_.pixels.size());
    ASSERT_EQ(zorvseHostPreview(before.data(), before.size()), ZORVSE_HOST_OK);
    const long long objects = zorvseHostObjectPixels();

    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        while (!stop.load()) {
            if (zorvseHostBusy()) zorvseHostCancel();
            std::this_thread::yield();
        }
    });
    const int status = zorvseHostBoxCut(pic_.x1 + 100, pic_.y1 + 100, pic_.x2 - 100, pic_.y2 - 100);
    stop = true;
    canceller.join();
    if (status == ZORVSE_HOST_CANCELLED) {
        EXPECT_EQ(mask(), touched);
        ASSERT_EQ(zorvseHostPreview(preview.data(), preview.size()), ZORVSE_HOST_OK);
        EXPECT_EQ(preview, before);
        EXPECT_EQ(zorvseHostObjectPixels(), objects);
        EXPECT_EQ(zorvseHostCanRedo(), 0);
    } else {
        // The box had delivered before the cancel reached it: it can be undone.
        EXPECT_TRUE(zorvseHostShowsResult(status)) << zorvseHostLastError();
        ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
        EXPECT_EQ(mask(), touched);
    }
    // Either way the history before the box is whole.
    EXPECT_EQ(zorvseHostCanUndo(), 1);
    ASSERT_EQ(zorvseHostUndo(), ZORVSE_HOST_OK);
    EXPECT_EQ(mask(), first);
}

}  // namespace
