// The pool's loops: every index once for every team size, the static blocks
// that keep results the same for any team size, per-thread indexes inside
// their team, nested teams on the asking thread, exceptions carried to the
// caller, two host threads at once, the thread cap, and a forked child.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ZORVSEPool.h"

namespace {

class Pool : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = maxThreads(); }
    void TearDown() override { setMaxThreads(saved_); }
    int saved_ = 1;
};

// Counts how often each index of [0, n) is visited, and by which thread.
struct Visits {
    explicit Visits(int n) : count(n), by(n, -1) {}
    std::vector<std::atomic<int>> count;
    std::vector<int> by;
    void visit(int i) {
        count[i].fetch_add(1);
        by[i] = threadIndex();
    }
    bool eachOnce() const {
        for (const auto& c : count)
            if (c.load() != 1) return false;
        return true;
    }
};

TEST_F(Pool, EveryLoopVisitsEveryIndexOnce) {
    setMaxThreads(8);
    for (int threads : {1, 2, 3, 8})
        for (int n : {0, 1, 2, 7, 1000}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, " << n << " items");
            Visits fixed(n), dynamic(n), sections(4);
            parallelFor(threads, 0, n, [&](int i) { fixed.visit(i); });
            parallelForDynamic(threads, 0, n, 3, [&](int i) { dynamic.visit(i); });
            parallelSections(
                threads, [&] { sections.visit(0); }, [&] { sections.visit(1); },
                [&] { sections.visit(2); }, [&] { sections.visit(3); });
            EXPECT_TRUE(fixed.eachOnce());
            EXPECT_TRUE(dynamic.eachOnce());
            EXPECT_TRUE(sections.eachOnce());
            for (int i = 0; i < n; ++i) {
                EXPECT_LT(dynamic.by[i], threads);
                // Static blocks are contiguous and in thread order.
                if (i > 0) {
                    EXPECT_GE(fixed.by[i], fixed.by[i - 1]);
                }
            }
            const long long sum = parallelReduce(
                threads, 0, n, 0LL, [](long long& s, int i) { s += i; },
                [](long long a, long long b) { return a + b; });
            EXPECT_EQ(sum, static_cast<long long>(n) * (n - 1) / 2);
        }
}

TEST_F(Pool, StaticBlocksSplitAsEvenlyAsTheyCan) {
    // 10 items on 4 threads: 3, 3, 2, 2, from the range's start.
    const std::pair<int, int> expected[] = {{5, 8}, {8, 11}, {11, 13}, {13, 15}};
    for (int t = 0; t < 4; ++t) EXPECT_EQ(staticBlock(t, 4, 5, 15), expected[t]) << t;
    EXPECT_EQ(staticBlock(2, 4, 3, 3), std::make_pair(3, 3));
}

TEST_F(Pool, TeamsAskedForInsideATeamRunOnTheAskingThread) {
    setMaxThreads(4);
    // Per outer thread: the inner team's size and index, and its own index after.
    std::vector<int> innerSize(4, -1), innerIndex(4, -1), indexAfter(4, -1);
    int outerSize = 0;
    parallelRegion(4, [&](int t, int n) {
        if (t == 0) outerSize = n;
        parallelRegion(4, [&](int, int in) {
            innerSize[t] = in;
            innerIndex[t] = threadIndex();
        });
        indexAfter[t] = threadIndex();
    });
    ASSERT_GE(outerSize, 1);
    for (int t = 0; t < outerSize; ++t) {
        EXPECT_EQ(innerSize[t], 1) << t;
        EXPECT_EQ(innerIndex[t], 0) << t;
        EXPECT_EQ(indexAfter[t], t) << t;
    }
}

TEST_F(Pool, AThrowingBodyReachesTheCallerAndThePoolGoesOn) {
    setMaxThreads(4);
    for (int thrower : {0, 3}) {
        EXPECT_THROW(parallelRegion(4,
                                    [&](int t, int) {
                                        if (t == thrower) throw std::runtime_error("body");
                                    }),
                     std::runtime_error)
            << thrower;
        Visits after(100);
        parallelFor(4, 0, 100, [&](int i) { after.visit(i); });
        EXPECT_TRUE(after.eachOnce());
    }
}

TEST_F(Pool, TwoHostThreadsRunTeamsAtOnce) {
    setMaxThreads(4);
    std::vector<long long> sums(2, 0);
    std::vector<std::thread> hosts;
    for (int h = 0; h < 2; ++h)
        hosts.emplace_back([&, h] {
            for (int round = 0; round < 200; ++round) {
                std::vector<int> v(5000, 0);
                parallelFor(4, 0, 5000, [&](int i) { v[i] = i; });
                sums[h] += std::accumulate(v.begin(), v.end(), 0LL);
            }
        });
    for (std::thread& t : hosts) t.join();
    for (long long s : sums) EXPECT_EQ(s, 200LL * 5000 * 4999 / 2);
}

TEST_F(Pool, TeamsStayWithinTheCap) {
    for (int cap : {1, 2, 3}) {
        setMaxThreads(cap);
        EXPECT_EQ(maxThreads(), cap);
        std::atomic<int> largest{0};
        parallelRegion(16, [&](int, int n) { largest = n; });
        EXPECT_LE(largest.load(), cap);
    }
    setMaxThreads(1 << 20);
    EXPECT_LE(maxThreads(), static_cast<int>(std::thread::hardware_concurrency()));
}

TEST_F(Pool, AForkedChildRunsTeams) {
    setMaxThreads(4);
    parallelFor(4, 0, 100, [](int) {});  // the parent's workers exist
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30);  // ends a hung child by SIGALRM
        std::vector<std::atomic<int>> seen(1000);
        parallelFor(4, 0, 1000, [&](int i) { seen[i].fetch_add(1); });
        for (auto& s : seen)
            if (s.load() != 1) _exit(1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
