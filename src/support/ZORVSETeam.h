// Team sizes for the parallel loops, sized to their work.
//
// A team whose threads are descheduled (a phone is never quiet, nor is a
// shared build machine) makes every barrier wait for the slowest of them:
// work that one thread does in a millisecond then takes tens. Each loop
// therefore asks for as many threads as its work keeps busy, at least a
// grain of work each, and runs on the calling thread below two grains.
//
//   parallelFor(teamFor(w * h, kGrainCheap), 0, h, [&](int y) { ... });
//
// Every loop that uses it gives the same result for every team size (disjoint
// writes, or sums that do not depend on the order).
#pragma once

#include <algorithm>
#include <cstdint>

#include "ZORVSEPool.h"

// Work units (pixels, samples) that a thread of the team should get at least.
// Byte work (copies, conversions, comparisons): a quarter of a millisecond or so.
constexpr int64_t kGrainCheap = 262144;
// Work that costs tens of nanoseconds a unit (colour models, graph links).
constexpr int64_t kGrainHeavy = 16384;
// Work that evaluates the colour models' mixtures, five exponentials a model
// and a unit (a terminal link takes both models and two logarithms, about a
// tenth of a microsecond): a working region of 58 000 pixels kept three
// threads busy for 2 ms at kGrainHeavy.
constexpr int64_t kGrainMixture = 4096;

// Threads for `work` units at `grain` units a thread: 1 .. maxThreads().
inline int teamFor(int64_t work, int64_t grain) {
    const int64_t most = maxThreads();
    return static_cast<int>(std::max<int64_t>(1, std::min(most, work / std::max<int64_t>(1, grain))));
}
