// Releases handed aside: done by the time ZORV_WaitForReleases returns, done
// on the caller's thread with two threads or fewer, taken in turn, and a
// child forked during a release can still release.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ZORVSEPool.h"
#include "ZORVSEReleaseAside.h"

namespace {

class ReleaseAside : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = maxThreads(); }
    void TearDown() override {
        ZORV_WaitForReleases();
        setMaxThreads(saved_);
    }
    int saved_ = 1;
};

TEST_F(ReleaseAside, RunsEachReleaseOnceWhateverTheThreads) {
    for (int cap : {1, 2, 4}) {
        SCOPED_TRACE(cap);
        setMaxThreads(cap);
        if (maxThreads() != cap) continue;  // fewer CPUs than asked for
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> runs{0};
        std::atomic<bool> here{false};
        for (int k = 0; k < 3; ++k)
            ZORV_ReleaseAside([&] {
                here = std::this_thread::get_id() == caller;
                ++runs;
            });
        // With two threads or fewer the release is done before the call returns.
        if (cap <= 2) {
            EXPECT_EQ(runs.load(), 3);
            EXPECT_TRUE(here.load());
        }
        ZORV_WaitForReleases();
        EXPECT_EQ(runs.load(), 3);
        if (cap > 2) {
            EXPECT_FALSE(here.load());
        }
    }
}

TEST_F(ReleaseAside, AForkedChildReleasesWhileTheParentsReleaseRuns) {
    setMaxThreads(4);
    if (maxThreads() < 4) GTEST_SKIP() << "needs four CPUs";
    // Shared with the release, which may outlive this frame until TearDown.
    const auto go = std::make_shared<std::atomic<bool>>(false);
    struct Let {
        std::atomic<bool>& go;
        ~Let() { go = true; }  // on every way out, so that the release ends
    } let{*go};
    ZORV_ReleaseAside([go] {
        while (!go->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30);  // ends a hung child by SIGALRM
        std::atomic<int> runs{0};
        ZORV_ReleaseAside([&] { ++runs; });
        ZORV_WaitForReleases();
        _exit(runs.load() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
