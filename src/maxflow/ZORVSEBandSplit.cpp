// Band blocks balanced by estimated work instead of by node count. A band
// block's solve time goes where the terminal capacities leave a node
// undecided: a node whose net terminal capacity is small beside its link
// capacities is where flow is pushed along the links and where the two trees
// meet, while a node held firmly by its terminal arc is settled at once. On
// the 12 MP box's band the undecided nodes of each equal block followed its
// solve time (17-26 ms) where the node counts were equal. A node therefore
// counts one unit, and kUndecidedUnits more when |trCap| is below
// kUndecidedShare of its own arcs' capacities; the id ranges are cut at equal
// shares of the summed units, counted over every kSampleStride-th id only:
// the pass over a 12 MP band's arrays (18 MB) cost more than the balance
// gained, while one id in 16 still gives each block about a thousand samples
// of a 12 MP band. Any split gives the same labels (the sink side
// is the nodes that reach the sink in the residual graph); only the blocks'
// times change.
#include <algorithm>
#include <cmath>

#include "ParallelGC.h"

namespace {
constexpr int64_t kUndecidedUnits = 32;
constexpr float kUndecidedShare = 0.01f;
constexpr int32_t kSampleStride = 16;
}  // namespace

int64_t ParallelGC::bandUnits(int32_t i) const {
    const float* caps = m_caps + 8 * static_cast<int64_t>(i);
    const int32_t* slots = m_whole->m_neighbours + 8 * static_cast<int64_t>(i);
    const int32_t none = m_whole->sentinelNode();
    float links = 0.0f;
    for (int k = 0; k < 4; ++k) {
        if (slots[k] == none) continue;
        if (caps[2 * k] > 0.0f) links += caps[2 * k];
        if (caps[2 * k + 1] > 0.0f) links += caps[2 * k + 1];
    }
    return std::fabs(m_nodes[i].trCap) < kUndecidedShare * links ? 1 + kUndecidedUnits : 1;
}

void ParallelGC::splitBandByWork() {
    const int n = m_blockCount;
    m_bandStart.assign(static_cast<size_t>(n) + 1, 0);
    m_bandStart[n] = m_nodeCount;
    // Two passes over the sampled ids (the total, then the cuts) instead of
    // an array of running sums.
    int64_t total = 0;
    for (int32_t i = 0; i < m_nodeCount; i += kSampleStride) total += bandUnits(i);
    int64_t sum = 0;
    int32_t i = 0;
    for (int b = 1; b < n; ++b) {
        const int64_t goal = total * b / n;
        for (; i < m_nodeCount && sum < goal; i += kSampleStride) sum += bandUnits(i);
        // Every block keeps at least kMinBandBlockNodes ids.
        const int32_t lo = m_bandStart[b - 1] + kMinBandBlockNodes;
        const int32_t hi = m_nodeCount - (n - b) * kMinBandBlockNodes;
        m_bandStart[b] = std::max(lo, std::min(hi, i));
    }
}
