// Flow networks on small grids built through ZORVSEGraph's API, as the
// builders call it (reset, addNode, addtWeights, four addEdge calls per node)
// but with any capacities: zeros, absent arcs, huge values, infinite and NaN terminal weights,
// terminal weights given twice, addToEdge on random pairs, too small
// allocations and short builds. After every maxFlow the trees and queues must
// satisfy checkInvariants. Networks of small integer capacities are also
// checked against the max-flow min-cut theorem: the cut getTreeofNode reports
// must cost exactly the flow (all sums are exact in float at these sizes).
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "ZORVSEGraph.h"

namespace {

constexpr int kMaxSide = 24;
constexpr int kMaxRounds = 3;
constexpr int kMaxExtraEdits = 16;

// The network as built, for the cut cost: capacities of node i's backward
// slots (left, upper-left, up, upper-right) and its terminal arcs.
struct Network {
    int W, H;
    std::vector<double> source, sink;
    std::vector<std::array<double, 4>> forward, backward;
    std::vector<std::array<bool, 4>> present;

    Network(int w, int h)
        : W(w), H(h), source(w * h), sink(w * h), forward(w * h), backward(w * h), present(w * h) {}

    int neighbour(int i, int k) const {
        static const int dx[4] = {-1, -1, 0, 1};
        static const int dy[4] = {0, -1, -1, -1};
        const int x = i % W + dx[k], y = i / W + dy[k];
        if (x < 0 || x >= W || y < 0 || y >= H) return -1;
        return y * W + x;
    }

    double cutCost(const ZORVSEGraph& g) const {
        double cost = 0;
        for (int i = 0; i < W * H; ++i) {
            const bool sinkSide = g.getTreeofNode(i) == 1;
            cost += sinkSide ? source[i] : sink[i];
            for (int k = 0; k < 4; ++k) {
                const int j = neighbour(i, k);
                if (j < 0 || !present[i][k]) continue;
                const bool jSink = g.getTreeofNode(j) == 1;
                if (!sinkSide && jSink) cost += forward[i][k];
                if (!jSink && sinkSide) cost += backward[i][k];
            }
        }
        return cost;
    }
};

// Terminal weights: any float the colour models can produce, including
// +infinity from -ln 0 and NaN from infinity minus infinity (such a node
// starts free), and sums that overflow when a node gets two calls.
float wildTerminal(FuzzInput& in) {
    static const float kValues[] = {0.0f,
                                    1.0f,
                                    0.5f,
                                    3.0f,
                                    1000.0f,
                                    1e-30f,
                                    1e10f,
                                    1e30f,
                                    FLT_MAX,
                                    std::numeric_limits<float>::denorm_min(),
                                    std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN(),
                                    -0.0f};
    return in.pick(kValues);
}

// Arc capacities: finite and not negative, as the builders make them (the
// n-links are bounded by the smoothness weight), but spanning the whole
// range a float holds short of overflow.
float wildArc(FuzzInput& in) {
    static const float kValues[] = {0.0f,
                                    1.0f,
                                    0.5f,
                                    3.0f,
                                    100.0f,
                                    1e-30f,
                                    1e10f,
                                    1e30f,
                                    1e-45f,
                                    -0.0f,
                                    std::numeric_limits<float>::denorm_min()};
    return in.pick(kValues);
}

// One build and solve on `g`. The cut cost is compared with the flow only
// for integer capacities and a build that followed the protocol.
void solveOnce(FuzzInput& in, ZORVSEGraph& g, int W, int H, bool integers) {
    const int n = W * H;
    Network net(W, H);
    auto terminal = [&]() -> float {
        return integers ? static_cast<float>(in.byte() % 16) : wildTerminal(in);
    };
    auto capacity = [&]() -> float {
        return integers ? static_cast<float>(in.byte() % 16) : wildArc(in);
    };
    bool exact = integers;
    if (in.byte() % 4 == 0) g.resetNew();  // keeps the shape; a full rebuild follows anyway
    g.reset();
    int nodeCount = n;
    if (in.byte() == 0xFF) {
        nodeCount = in.range(0, n);
        exact = false;
    }
    g.addNode(nodeCount);
    for (int i = 0; i < n; ++i) {
        const float s = terminal(), t = terminal();
        g.addtWeights(i, s, t);
        net.source[i] += s;
        net.sink[i] += t;
    }
    // Some nodes get their terminal weights in a second call.
    const int again = in.range(0, 4);
    for (int k = 0; k < again; ++k) {
        const int i = in.range(0, n - 1);
        const float s = terminal(), t = terminal();
        g.addtWeights(i, s, t);
        net.source[i] += s;
        net.sink[i] += t;
    }
    int pairs = 4 * n;
    if (in.byte() == 0xFF) {
        pairs = in.range(0, 4 * n);
        exact = false;
    }
    for (int e = 0; e < pairs; ++e) {
        const int i = e / 4, k = e % 4;
        const int j = net.neighbour(i, k);
        const bool absent = j < 0 || in.byte() < 40;
        const float cap = capacity(), rev = capacity();
        g.addEdge(i, j, cap, rev, absent);
        net.present[i][k] = !absent;
        net.forward[i][k] = cap;
        net.backward[i][k] = rev;
    }
    const int edits = in.range(0, kMaxExtraEdits);
    for (int k = 0; k < edits; ++k) {
        const int i = in.range(-1, n);
        const int j = in.range(-1, n);
        const float cap = capacity(), rev = capacity();
        g.addToEdge(i, j, cap, rev);
        // Mirror the first present backward or forward arc i -> j.
        if (i < 0 || i >= n || j < 0 || j >= n) continue;
        for (int slot = 0; slot < 4; ++slot)
            if (net.neighbour(i, slot) == j) {
                if (net.present[i][slot]) {
                    net.forward[i][slot] += cap;
                    net.backward[i][slot] += rev;
                }
                goto mirrored;
            }
        for (int slot = 0; slot < 4; ++slot)
            if (net.neighbour(j, slot) == i) {
                if (net.present[j][slot]) {
                    net.backward[j][slot] += cap;
                    net.forward[j][slot] += rev;
                }
                break;
            }
    mirrored:;
    }

    const float flow = g.maxFlow();
    std::string why;
    FUZZ_CHECK(g.checkInvariants(&why), "%s", why.c_str());
    for (int i = 0; i < g.m_nodeCount; ++i) {
        const int side = g.getTreeofNode(i);
        FUZZ_CHECK(side == 0 || side == 1, "node %d on side %d", i, side);
    }
    if (exact) {
        const double cost = net.cutCost(g);
        FUZZ_CHECK(cost == static_cast<double>(flow), "cut costs %.1f, flow %.1f", cost,
                   static_cast<double>(flow));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int W = in.range(1, kMaxSide);
    const int H = in.range(1, kMaxSide);
    const int n = W * H;
    int nodeMax = n, edgeMax = 4 * n;
    if (in.byte() == 0xFF) {
        nodeMax = in.range(0, 2 * n);
        edgeMax = in.range(0, 8 * n);
    }
    const bool integers = in.byte() < 160;
    ZORVSEGraph g(nodeMax, edgeMax, W, H, in.range(0, 3));
    const int rounds = in.range(1, kMaxRounds);
    for (int r = 0; r < rounds; ++r)
        solveOnce(in, g, W, H, integers && nodeMax >= n && edgeMax >= 4 * n);
    return 0;
}
