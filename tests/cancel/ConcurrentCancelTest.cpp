// A cancellation that arrives from another thread while a cut runs: the
// request ends promptly with no result, or, when it had already finished,
// with a complete one; never anything in between.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "RequestFixture.h"
#include "Synthetic.h"
#include "ZORVSEStages.h"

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

// A 12 MP picture whose history holds one box cut, with a refining outline
// pending: the cancellation arrives from another thread while it runs.
class ConcurrentCancelLarge : public RequestTest {
  protected:
    void SetUp() override {
        RequestTest::SetUp();
        pic_ = syntheticEllipse(4000, 3000, false);
        makeReady(pic_.pixels, pic_.width, pic_.height);
        setBoxGesture(pic_.width, pic_.height, pic_.x1, pic_.y1, pic_.x2, pic_.y2);
        preview_ = pic_.pixels;
        first_.assign(pic_.pixels.size(), 7);
        ASSERT_EQ(processSegment(0, 0, 0, preview_.data(), first_.data()), 0);
        ASSERT_EQ(historyEntries(), 1);
    }

    // An adding outline around the object's right half.
    void setRefiningGesture() {
        const int xm = (pic_.x1 + pic_.x2) / 2;
        setBoxGesture(pic_.width, pic_.height, xm, pic_.y1, pic_.x2, pic_.y2);
    }

    SyntheticPicture pic_;
    std::vector<uint32_t> preview_;
    std::vector<uint8_t> first_;
};

// Times a cancel from another thread into a running cut without a clock:
// the thread is told when the request starts its cut, and the request waits
// before its commit until the cancel has gone out. The cancel lands while
// the cut computes or just after it, never too late, however the two threads
// are scheduled.
class CancelWhileTheCutRuns {
  public:
    CancelWhileTheCutRuns() {
        ZORV_SetStageHook(&CancelWhileTheCutRuns::hook);
        thread_ = std::thread([] {
            std::unique_lock<std::mutex> hold(lock());
            changed().wait(hold, [] { return cutStarted(); });
            cancelSegmentation();
            cancelSent() = true;
            changed().notify_all();
        });
    }
    ~CancelWhileTheCutRuns() {
        {
            // Should the request have ended before its cut, the thread still ends.
            std::lock_guard<std::mutex> hold(lock());
            cutStarted() = true;
        }
        changed().notify_all();
        thread_.join();
        ZORV_SetStageHook(nullptr);
        cutStarted() = cancelSent() = false;
    }
    CancelWhileTheCutRuns(const CancelWhileTheCutRuns&) = delete;
    CancelWhileTheCutRuns& operator=(const CancelWhileTheCutRuns&) = delete;

  private:
    static void hook(const char* stage) {
        const bool cut = std::strcmp(stage, "cut") == 0, commit = std::strcmp(stage, "commit") == 0;
        if (!cut && !commit) return;
        std::unique_lock<std::mutex> hold(lock());
        cutStarted() = true;
        changed().notify_all();
        if (commit) changed().wait(hold, [] { return cancelSent(); });
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& changed() {
        static std::condition_variable c;
        return c;
    }
    static bool& cutStarted() {
        static bool b = false;
        return b;
    }
    static bool& cancelSent() {
        static bool b = false;
        return b;
    }

    std::thread thread_;
};

TEST_F(ConcurrentCancelLarge, CancelledRefinementKeepsTheHistoryAndTheNextRequestWorks) {
    setRefiningGesture();
    std::vector<uint8_t> mask(pic_.pixels.size(), 7);
    preview_ = pic_.pixels;
    {
        CancelWhileTheCutRuns canceller;
        EXPECT_EQ(processSegment(0, 0, 0, preview_.data(), mask.data()), 0);
    }
    // It was stopped.
    EXPECT_EQ(mask, std::vector<uint8_t>(mask.size(), 7));
    EXPECT_EQ(preview_, opaque(pic_.pixels));
    EXPECT_EQ(historyEntries(), 1);
    EXPECT_EQ(canRedo(), 0);

    // A new engine clears the flag and keeps the history.
    initSegmentationEngine(0);
    EXPECT_FALSE(ZORVSEMarker::m_exitApp);
    setRefiningGesture();
    EXPECT_EQ(processSegment(0, 0, 0, preview_.data(), mask.data()), 0);
    EXPECT_EQ(historyEntries(), 2);
    EXPECT_GE(hostMaskIoU(mask, pic_.truth), 0.9);
    std::vector<uint8_t> back(mask.size(), 7);
    undo(preview_.data(), back.data());
    EXPECT_EQ(back, first_);
}

}  // namespace
