// A cancellation that arrives from another thread while a cut runs: the
// request ends promptly with no result, or, when it had already finished,
// with a complete one; never anything in between.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "RequestFixture.h"
#include "Synthetic.h"

namespace {

using Clock = std::chrono::steady_clock;

class ConcurrentCancel : public GestureStepTest {
  protected:
    void SetUp() override {
        GestureStepTest::SetUp();
        prepare(1280, 960);
    }

    // Runs processSegment while another thread raises the flags after `delay`.
    int runWithCancel(std::chrono::milliseconds delay, bool alsoExit) {
        std::atomic<bool> started{false};
        std::thread canceller([&] {
            while (!started.load()) std::this_thread::yield();
            std::this_thread::sleep_for(delay);
            ZORVSEMarker::m_exitApp = true;  // what the cancel entry point does
            if (alsoExit) g_exitStatus = ZORVSEMarker::m_exitApp ? 1 : 0;
        });
        started = true;
        const Clock::time_point t0 = Clock::now();
        const int rc =
            processSegment(pic_.width, pic_.height, pic_.width, preview_.data(), mask_.data());
        elapsed_ = Clock::now() - t0;
        canceller.join();
        return rc;
    }

    bool maskUntouched() const { return mask_ == std::vector<uint8_t>(mask_.size(), 7); }

    Clock::duration elapsed_{};
};

TEST_F(ConcurrentCancel, CancelDuringTheCutsGivesNoResultOrAWholeOne) {
    const int rc = runWithCancel(std::chrono::milliseconds(5), false);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(pHybrid, nullptr);  // still Ready
    if (historyEntries() == 0) {
        EXPECT_TRUE(maskUntouched());
        EXPECT_EQ(preview_, opaque(pic_.pixels));
    } else {
        EXPECT_EQ(historyEntries(), 1);
        EXPECT_GE(hostMaskIoU(mask_, pic_.truth), 0.9);
    }
    // The flag stays set: the next cut stops after its first step too.
    EXPECT_TRUE(ZORVSEMarker::m_exitApp);
}

TEST_F(ConcurrentCancel, CancelAndExitDuringTheCutsTearTheStateDown) {
    const int rc = runWithCancel(std::chrono::milliseconds(5), true);
    if (rc == -1) {
        EXPECT_TRUE(maskUntouched());
        EXPECT_EQ(pHybrid, nullptr);
        EXPECT_EQ(ZORVSEMarker::m_originalImage, nullptr);
    } else {
        // The cut finished before the flags were raised: a whole result.
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(historyEntries(), 1);
    }
}

}  // namespace
