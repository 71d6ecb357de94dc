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

}  // namespace
