#include "ZORVSEPool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#ifndef ZORVSE_POOL_SPIN_US
// How long a waiting thread spins before it sleeps. The engine's loops come
// back to back, a few microseconds apart, and waking a sleeping thread costs
// tens of microseconds; past that, spinning only burns the host's CPU.
#define ZORVSE_POOL_SPIN_US 50
#endif

namespace {

constexpr int kMostThreads = 256;
// Workers run the engine's loops and the max-flow blocks: more stack than
// some platforms give a thread by default.
constexpr size_t kWorkerStack = size_t{4} << 20;

thread_local int t_index = 0;
// True while this thread runs a share of a team of two or more.
thread_local bool t_inTeam = false;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield" ::: "memory");
#endif
}

// Spins until done() or the spin time has passed; true when done() held.
template <class Done>
bool spinUntil(Done&& done) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::microseconds(ZORVSE_POOL_SPIN_US);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            cpuRelax();
        }
        if (Clock::now() >= until) return done();
    }
}

int cpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// The CPU count lowered by OMP_NUM_THREADS, read once.
int defaultThreads() {
    int n = cpuCount();
    if (const char* env = std::getenv("OMP_NUM_THREADS")) {
        char* end = nullptr;
        const long wanted = std::strtol(env, &end, 10);
        if (end != env && wanted > 0 && wanted < n) n = static_cast<int>(wanted);
    }
    return std::max(1, std::min(n, kMostThreads));
}

std::atomic<int> g_cap{0};  // 0: not read yet

class Pool {
  public:
    // Runs a team of up to `threads`; false when the pool is held by another
    // host thread (the caller then runs the team of one itself).
    bool run(int threads, void (*body)(void*, int, int), void* ctx);

  private:
    struct alignas(64) Worker {
        Pool* pool = nullptr;
        int index = 0;
        std::atomic<uint32_t> go{0};  // the team number this worker is to join
        std::mutex lock;
        std::condition_variable wake;
        bool sleeping = false;
    };

    static void* workerMain(void* arg);
    void join(Worker& w);
    bool grow(int workers);
    void share(int t, int n);

    std::mutex m_owner;  // held by the host thread whose team runs
    std::vector<Worker*> m_workers;
    uint32_t m_team = 0;
    // The running team, written before its workers are told to go.
    void (*m_body)(void*, int, int) = nullptr;
    void* m_ctx = nullptr;
    int m_size = 0;
    std::exception_ptr m_error;
    std::atomic<bool> m_failed{false};
    // Workers of the running team that have not finished their share.
    std::atomic<int> m_pending{0};
    std::mutex m_doneLock;
    std::condition_variable m_done;
};

std::atomic<Pool*> g_pool{nullptr};

Pool* thePool() {
    Pool* p = g_pool.load(std::memory_order_acquire);
    if (p != nullptr) return p;
    Pool* fresh = new (std::nothrow) Pool;
    if (fresh == nullptr) return nullptr;
    if (g_pool.compare_exchange_strong(p, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return p;
}

// A forked child has only the thread that forked: the parent's workers, and
// any lock they held, do not exist there. The old pool is left as it is
// (never touched again, but still reachable) and the child's first team
// builds a new one.
std::atomic<Pool*> g_leftBehind{nullptr};

void forgetPoolInChild() {
    Pool* old = g_pool.exchange(nullptr, std::memory_order_relaxed);
    if (old != nullptr) g_leftBehind.store(old, std::memory_order_relaxed);
    t_inTeam = false;
    t_index = 0;
}

struct ForkHandler {
    ForkHandler() { pthread_atfork(nullptr, nullptr, forgetPoolInChild); }
};
const ForkHandler g_forkHandler;

void Pool::share(int t, int n) {
    const int savedIndex = t_index;
    const bool savedInTeam = t_inTeam;
    t_index = t;
    t_inTeam = true;
    try {
        m_body(m_ctx, t, n);
    } catch (...) {
        if (!m_failed.exchange(true)) m_error = std::current_exception();
    }
    t_index = savedIndex;
    t_inTeam = savedInTeam;
}

void* Pool::workerMain(void* arg) {
    Worker& w = *static_cast<Worker*>(arg);
    w.pool->join(w);
    return nullptr;
}

void Pool::join(Worker& w) {
    uint32_t seen = 0;
    for (;;) {
        uint32_t team = 0;
        const auto given = [&] {
            team = w.go.load(std::memory_order_acquire);
            return team != seen;
        };
        if (!spinUntil(given)) {
            std::unique_lock<std::mutex> hold(w.lock);
            w.sleeping = true;
            w.wake.wait(hold, given);
            w.sleeping = false;
        }
        seen = team;
        share(w.index, m_size);
        if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> hold(m_doneLock);
            m_done.notify_one();
        }
    }
}

// Starts workers until there are `workers`; false when none more can start.
bool Pool::grow(int workers) {
    while (static_cast<int>(m_workers.size()) < workers) {
        Worker* w = new (std::nothrow) Worker;
        if (w == nullptr) return false;
        w->pool = this;
        w->index = static_cast<int>(m_workers.size()) + 1;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        size_t stack = 0;
        if (pthread_attr_getstacksize(&attr, &stack) == 0 && stack < kWorkerStack)
            pthread_attr_setstacksize(&attr, kWorkerStack);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // Workers take none of the host's signals: a handler the host
        // installed runs on the threads it knows.
        sigset_t all, saved;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved);
        pthread_t thread;
        const bool started = pthread_create(&thread, &attr, workerMain, w) == 0;
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        pthread_attr_destroy(&attr);
        if (!started) {
            delete w;
            return false;
        }
        m_workers.push_back(w);
    }
    return true;
}

bool Pool::run(int threads, void (*body)(void*, int, int), void* ctx) {
    std::unique_lock<std::mutex> owner(m_owner, std::try_to_lock);
    if (!owner.owns_lock()) return false;
    grow(threads - 1);
    const int n = std::min(threads, static_cast<int>(m_workers.size()) + 1);
    if (n <= 1) return false;
    m_body = body;
    m_ctx = ctx;
    m_size = n;
    m_error = nullptr;
    m_failed.store(false, std::memory_order_relaxed);
    m_pending.store(n - 1, std::memory_order_relaxed);
    ++m_team;
    for (int i = 0; i < n - 1; ++i) {
        Worker& w = *m_workers[i];
        w.go.store(m_team, std::memory_order_release);
        std::lock_guard<std::mutex> hold(w.lock);
        if (w.sleeping) w.wake.notify_one();
    }
    share(0, n);
    const auto finished = [&] { return m_pending.load(std::memory_order_acquire) == 0; };
    if (!spinUntil(finished)) {
        std::unique_lock<std::mutex> hold(m_doneLock);
        m_done.wait(hold, finished);
    }
    std::exception_ptr error = m_error;
    m_error = nullptr;
    owner.unlock();
    if (error) std::rethrow_exception(error);
    return true;
}

// A team of one on the calling thread.
void runHere(void (*body)(void*, int, int), void* ctx) {
    const int savedIndex = t_index;
    t_index = 0;
    struct Restore {
        int index;
        ~Restore() { t_index = index; }
    } restore{savedIndex};
    body(ctx, 0, 1);
}

}  // namespace

int maxThreads() {
    int cap = g_cap.load(std::memory_order_relaxed);
    if (cap == 0) {
        cap = defaultThreads();
        int expected = 0;
        if (!g_cap.compare_exchange_strong(expected, cap, std::memory_order_relaxed))
            cap = expected;
    }
    return cap;
}

void setMaxThreads(int n) {
    const int most = std::min(cpuCount(), kMostThreads);
    g_cap.store(n <= 0 ? defaultThreads() : std::max(1, std::min(n, most)),
                std::memory_order_relaxed);
}

int threadIndex() {
    return t_index;
}

void runTeam(int threads, void (*body)(void*, int, int), void* ctx) {
    threads = std::min(threads, maxThreads());
    if (threads <= 1 || t_inTeam) return runHere(body, ctx);
    Pool* p = thePool();
    if (p == nullptr || !p->run(threads, body, ctx)) runHere(body, ctx);
}
