#include "ZORVSEReleaseAside.h"

#include <mutex>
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

Releaser& releaser() {
    static Releaser instance;
    return instance;
}

}  // namespace

void ZORV_ReleaseAside(std::function<void()> release) {
    releaser().run(std::move(release));
}

void ZORV_WaitForReleases() {
    releaser().wait();
}
