#include "ZORVSEReleaseAside.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "ZORVSEPool.h"

namespace {

// Below this many threads the release would take a core from the work.
constexpr int kThreadsForAside = 3;

class Releaser {
  public:
    ~Releaser() { wait(); }

    void run(std::function<void()> release) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_thread.joinable()) m_thread.join();
        if (maxThreads() >= kThreadsForAside) {
            try {
                // A copy: when the thread cannot start, `release` is still here.
                m_thread = std::thread(release);
                return;
            } catch (const std::system_error&) {
                // No thread: released here, below.
            }
        }
        if (release) release();
    }

    void wait() {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_thread.joinable()) m_thread.join();
    }

  private:
    std::mutex m_lock;
    std::thread m_thread;
};

std::atomic<Releaser*> g_releaser{nullptr};

Releaser* theReleaser() {
    Releaser* r = g_releaser.load(std::memory_order_acquire);
    if (r != nullptr) return r;
    Releaser* fresh = new (std::nothrow) Releaser;
    if (fresh == nullptr) return nullptr;
    if (g_releaser.compare_exchange_strong(r, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return r;
}

// A forked child has only the thread that forked: a release thread of the
// parent, and the lock it may hold, do not exist there. The old releaser is
// left as it is (never touched again, but still reachable; the child keeps
// its copy of the blocks in release) and the child's first release makes a
// new one.
std::atomic<Releaser*> g_leftBehind{nullptr};

void forgetReleaserInChild() {
    Releaser* old = g_releaser.exchange(nullptr, std::memory_order_relaxed);
    if (old != nullptr) g_leftBehind.store(old, std::memory_order_relaxed);
}

// Installs the fork handler; at unload, waits for the last release.
struct Lifetime {
    Lifetime() { pthread_atfork(nullptr, nullptr, forgetReleaserInChild); }
    ~Lifetime() {
        if (Releaser* r = g_releaser.load(std::memory_order_acquire)) r->wait();
    }
};
const Lifetime g_lifetime;

}  // namespace

void ZORV_ReleaseAside(std::function<void()> release) {
    Releaser* r = theReleaser();
    if (r != nullptr)
        r->run(std::move(release));
    else if (release)
        release();
}

void ZORV_WaitForReleases() {
    if (Releaser* r = g_releaser.load(std::memory_order_acquire)) r->wait();
}
