// A host that forks after a cut (a server forking workers, a process pool)
// gets children that cut: the parent's pool workers do not exist in a child,
// and the child must not wait for them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "RequestFixture.h"
#include "Synthetic.h"
#include "ZORVSEPool.h"

namespace {

std::vector<uint8_t> boxCut(const SyntheticPicture& p) {
    std::vector<uint8_t> mask(p.pixels.size(), 7);
    if (doSegmentationBB(p.width, p.height, p.pixels.data(), p.x1, p.y1, p.x2, p.y2, mask.data()) !=
        0)
        mask.clear();
    return mask;
}

// The child's exit status, or -1 when it has not ended within `limit` (it is
// then killed).
int waitWithLimit(pid_t child, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

TEST_F(RequestTest, ChildrenForkedAfterACutCutAgain) {
    // Large enough for teams on every sized loop and the blocked solves.
    const SyntheticPicture p = syntheticEllipse(1920, 1080, false);
    const int before = maxThreads();
    setMaxThreads(4);
    const std::vector<uint8_t> parent = boxCut(p);
    ASSERT_FALSE(parent.empty());
    clearState();

    // Two children at once, as a pool of two forks them, each cutting twice.
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(120);  // a hung child ends itself even without the parent
            bool same = true;
            for (int round = 0; round < 2; ++round) {
                same = same && boxCut(p) == parent;
                clearState();
            }
            _exit(same ? 0 : 1);
        }
    }
    for (pid_t child : children)
        EXPECT_EQ(waitWithLimit(child, std::chrono::seconds(150)), 0)
            << "-1: the child hung; 1: its cut differs from the parent's";

    // The parent's pool still works after the fork.
    EXPECT_TRUE(boxCut(p) == parent);
    setMaxThreads(before);
}
