// The library's own thread pool and the parallel loops that run on it.
//
// A team is the calling thread (index 0) and up to maxThreads() - 1 pool
// workers. Workers are started the first time a team needs them and then
// kept. Between teams a worker spins for a few tens of microseconds (the
// engine runs its loops back to back) and then sleeps until it is given
// work, so a library that is not cutting costs its host no CPU.
//
// Every loop here gives the same result for every team size as long as its
// body writes disjoint places (or reduces with an order-free combine): the
// static form cuts [begin, end) into one contiguous block per thread, the
// first (end - begin) % n threads one item more.
//
// A team asked for from inside a running team (a worker's body, or the
// calling thread's own share) runs on the thread that asks, as a team of
// one; so does a team asked for while another host thread has the pool.
//
// A child process forked while the pool had workers starts with an empty
// pool (pthread_atfork): its first team starts workers of its own.
//
// The thread cap is the CPUs this process may run on, lowered by
// OMP_NUM_THREADS (its first number) when the host sets it, and by
// setMaxThreads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

// The largest team: 1 .. the CPUs this process may use.
int maxThreads();
// Lowers (or restores, up to the CPU count) the cap of later teams; n <= 0
// restores the default.
void setMaxThreads(int n);
// The index of the calling thread in the team whose body it runs (0 outside
// a team, and in a team of one).
int threadIndex();

// Runs body(ctx, t, n) for t in [0, n) on a team of n <= threads threads;
// returns when every call has returned. The first exception thrown by a body
// is rethrown here after the team has finished.
void runTeam(int threads, void (*body)(void*, int, int), void* ctx);

// body(t, n) on every thread t of a team of n <= threads.
template <class Body>
void parallelRegion(int threads, Body&& body) {
    using B = std::remove_reference_t<Body>;
    runTeam(
        threads, [](void* ctx, int t, int n) { (*static_cast<B*>(ctx))(t, n); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// Thread t's block of [begin, end) in a team of n.
template <class Index>
std::pair<Index, Index> staticBlock(int t, int n, Index begin, Index end) {
    const int64_t count = static_cast<int64_t>(end) - static_cast<int64_t>(begin);
    if (count <= 0) return {begin, begin};
    const int64_t q = count / n, r = count % n;
    const int64_t first = static_cast<int64_t>(begin) + q * t + std::min<int64_t>(t, r);
    return {static_cast<Index>(first), static_cast<Index>(first + q + (t < r ? 1 : 0))};
}

// body(i) for i in thread t's block of [begin, end), inside a region.
template <class Index, class Body>
void forBlock(int t, int n, Index begin, Index end, Body&& body) {
    const auto range = staticBlock(t, n, begin, end);
    for (Index i = range.first; i < range.second; ++i) body(i);
}

// body(i) for every i in [begin, end): one contiguous block per thread.
template <class Index, class End, class Body>
void parallelFor(int threads, Index begin, End endAt, Body&& body) {
    const Index end = static_cast<Index>(endAt);
    parallelRegion(threads, [&](int t, int n) { forBlock(t, n, begin, end, body); });
}

// Hands out [begin, end) in chunks to the threads of a team that take them.
class Chunks {
  public:
    Chunks(int64_t begin, int64_t end, int64_t chunk)
        : m_next(begin), m_end(end), m_chunk(chunk < 1 ? 1 : chunk) {}
    // body(i) for every i of every chunk this thread takes.
    template <class Body>
    void each(Body&& body) {
        for (;;) {
            const int64_t lo = m_next.fetch_add(m_chunk, std::memory_order_relaxed);
            if (lo >= m_end) return;
            const int64_t hi = lo + m_chunk < m_end ? lo + m_chunk : m_end;
            for (int64_t i = lo; i < hi; ++i) body(static_cast<int>(i));
        }
    }

  private:
    std::atomic<int64_t> m_next;
    const int64_t m_end;
    const int64_t m_chunk;
};

// body(i) for every i in [begin, end), chunk items at a time to whichever
// thread is free: for items whose costs differ widely.
template <class Body>
void parallelForDynamic(int threads, int begin, int end, int chunk, Body&& body) {
    Chunks chunks(begin, end, chunk);
    parallelRegion(threads, [&](int, int) { chunks.each(body); });
}

// Each section once, on whichever thread of the team is free.
template <class... Sections>
void parallelSections(int threads, Sections&&... sections) {
    constexpr int count = sizeof...(Sections);
    auto one = [&](int k) {
        int i = 0;
        ((i++ == k ? (void)sections() : (void)0), ...);
    };
    parallelForDynamic(threads, 0, count, 1, one);
}

// combine(partials of every thread, in thread order), each partial starting
// from `zero` and updated by body(partial, i) over the thread's block.
template <class T, class Index, class Body, class Combine>
T parallelReduce(int threads, Index begin, Index end, T zero, Body&& body, Combine&& combine) {
    constexpr int kMost = 256;
    T partials[kMost];
    int used = 1;
    for (T& p : partials) p = zero;
    parallelRegion(threads < kMost ? threads : kMost, [&](int t, int n) {
        T partial = zero;
        forBlock(t, n, begin, end, [&](Index i) { body(partial, i); });
        partials[t] = partial;
        if (t == 0) used = n;
    });
    T total = partials[0];
    for (int t = 1; t < used; ++t) total = combine(total, partials[t]);
    return total;
}
