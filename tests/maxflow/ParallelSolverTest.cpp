// The block-parallel solver cuts exactly as the serial one: block layouts,
// random grids and band graphs, the shared instances, regions that nothing
// joins, and cancellation before and during the call; the breadth-first
// rebuild of a region's trees between its merges.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BandNetwork.h"
#include "GridNetwork.h"
#include "ParallelGC.h"
#include "RandomNetwork.h"
#include "SharedGraphs.h"
#include "ZORVSEGraph.h"
#include "ZORVSEMarker.h"
#include "ZORVSETimer.h"

namespace {

constexpr int kBlockCounts[] = {2, 3, 4, 7, 16};

// Under ThreadSanitizer, and in the 32-bit ARM build (run under an emulator
// about ten times slower), the random tests take every kSanitizedStride-th
// case and the shared instances only those below kSanitizedNodes: races and
// 32-bit faults show on few solves as well.
#if defined(__SANITIZE_THREAD__) || defined(__arm__)
constexpr int kSanitizedStride = 5;
constexpr int kSanitizedNodes = 20000;
#else
constexpr int kSanitizedStride = 1;
constexpr int kSanitizedNodes = 1 << 30;
#endif

class ParallelSolver : public ::testing::Test {
  protected:
    void SetUp() override {
        ZORVSEMarker::m_exitApp = false;
        g_cancelTimer = nullptr;
    }
    void TearDown() override { ZORVSEMarker::m_exitApp = false; }
};

struct Cut {
    float flow = 0;
    std::vector<int> sinkSide;
};

Cut readCut(const ZORVSEGraph& g, float flow, int count) {
    Cut cut{flow, std::vector<int>(count)};
    for (int i = 0; i < count; ++i) cut.sinkSide[i] = g.getTreeofNode(i);
    return cut;
}

Cut solveGrid(const GridNetwork& net, int blocks, std::string* why = nullptr) {
    ZORVSEGraph g(net.size(), 8 * net.size(), net.width, net.height, blocks);
    net.buildInto(g);
    const float flow = g.maxFlow();
    if (why != nullptr && !g.checkInvariants(why) && why->empty()) *why = "invariants";
    return readCut(g, flow, net.size());
}

// Every arc pair the network has is in the capacity array again (none left
// absent by the partitioning).
void expectArcsRestored(const ZORVSEGraph& g, const GridNetwork& net) {
    for (int i = 0; i < net.size(); ++i)
        for (int k = 0; k < 4; ++k)
            if (net.present(i, k)) {
                ASSERT_NE(g.m_caps[8 * i + 2 * k], kAbsentCap) << "node " << i << " slot " << k;
                ASSERT_NE(g.m_caps[8 * i + 2 * k + 1], kAbsentCap) << "node " << i << " slot " << k;
            }
}

}  // namespace

TEST_F(ParallelSolver, BlockLayoutsPutPrimeCountsInStrips) {
    // Columns x rows for N = 2 .. 16.
    const int expected[15][2] = {{2, 1}, {3, 1},  {2, 2}, {1, 5},  {3, 2}, {1, 7}, {4, 2}, {3, 3},
                                 {5, 2}, {1, 11}, {4, 3}, {1, 13}, {2, 7}, {5, 3}, {4, 4}};
    for (int n = 2; n <= 16; ++n) {
        int perRow = 0, perCol = 0;
        ParallelGC::blockGrid(n, &perRow, &perCol);
        EXPECT_EQ(perRow, expected[n - 2][0]) << n;
        EXPECT_EQ(perCol, expected[n - 2][1]) << n;
    }
}

TEST_F(ParallelSolver, SmallGridsTakeFewerBlocksSoThatEveryBlockStartsInside) {
    const struct {
        int w, h, blocks, usable;
    } cases[] = {
        {320, 240, 16, 16}, {320, 240, 1, 1}, {320, 240, 0, 1}, {320, 240, 1000, 256},
        {1, 1, 4, 1},       {1, 10, 2, 1},    {3, 1, 4, 3},     {5, 3, 7, 6},
        {2, 2, 4, 4},       {7, 1, 16, 3},    {1, 13, 13, 13},  {4, 4, 16, 16},
    };
    for (const auto& c : cases) {
        ZORVSEGraph g(c.w * c.h, 8 * c.w * c.h, c.w, c.h, c.blocks);
        EXPECT_EQ(ParallelGC::usableBlocks(g, c.blocks), c.usable)
            << c.w << " x " << c.h << ", " << c.blocks << " blocks";
    }
}

TEST_F(ParallelSolver, RandomGridsCutAsTheSerialSolver) {
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> side(1, 12), rows(1, 9), bigSide(13, 64), bigRows(10, 48);
    for (int round = 0; round < 1150; ++round) {
        // The property test's small grids, then larger ones with real merges.
        const bool big = round >= 1000;
        const int w = big ? bigSide(rng) : side(rng), h = big ? bigRows(rng) : rows(rng);
        const GridNetwork net = randomNetwork(rng, w, h, 5 + round % 4);
        if (round % kSanitizedStride != 0) continue;
        const Cut serial = solveGrid(net, 0);
        for (int blocks : kBlockCounts) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", " << w << " x " << h
                                              << ", " << blocks << " blocks");
            std::string why;
            const Cut parallel = solveGrid(net, blocks, &why);
            ASSERT_EQ(why, "");
            ASSERT_EQ(parallel.flow, serial.flow);
            ASSERT_EQ(parallel.sinkSide, serial.sinkSide);
        }
    }
}

// Chain length of every tree node to its terminal (-1 for free nodes).
std::vector<int> treeDepths(const ZORVSEGraph& g) {
    std::vector<int> depth(g.m_nodeCount, -1);
    for (int32_t i = 0; i < g.m_nodeCount; ++i) {
        if (g.nodeTree(i) == kFreeTree) continue;
        int d = 0;
        for (int32_t v = i; g.nodeParent(v) != kParentTerminal; v = g.arcHead(g.nodeParent(v))) ++d;
        depth[i] = d;
    }
    return depth;
}

// The trees a solve leaves, rebuilt breadth first: each tree node keeps its
// tree and hangs below the nearest node that can reach it over a residual arc
// (push into it for the source tree, take its flow for the sink tree), so no
// chain is longer than the residual network needs; the cut stays.
TEST_F(ParallelSolver, RebuiltTreesAreBreadthFirstAndKeepTheTreesAndTheCut) {
    std::mt19937 rng(20270103);
    std::uniform_int_distribution<int> side(20, 60), rows(10, 40);
    int64_t before = 0, after = 0;
    for (int round = 0; round < 40; ++round) {
        const int w = side(rng), h = rows(rng);
        const GridNetwork net = randomNetwork(rng, w, h, 6 + round % 4);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << w << " x " << h);
        ZORVSEGraph g(net.size(), 8 * net.size(), w, h, 0);
        net.buildInto(g);
        g.maxFlow();
        const Cut cut = readCut(g, 0, net.size());
        std::vector<int16_t> trees(net.size());
        for (int i = 0; i < net.size(); ++i) trees[i] = g.nodeTree(i);
        const std::vector<int> oldDepth = treeDepths(g);

        ZORVSEGraph whole(&g, 0, 0, w, h);
        ZORVSEGraph* blocks[] = {&whole};
        ASSERT_EQ(g.shortenTrees(blocks, 1), 0);
        std::string why;
        ASSERT_TRUE(g.checkInvariants(&why)) << why;
        EXPECT_EQ(readCut(g, 0, net.size()).sinkSide, cut.sinkSide);
        const std::vector<int> depth = treeDepths(g);
        for (int32_t j = 0; j < net.size(); ++j) {
            ASSERT_EQ(g.nodeTree(j), trees[j]) << "node " << j;
            if (depth[j] <= 0) continue;
            int nearest = depth[j];
            for (int k = 0; k < 8; ++k) {
                const int32_t e = 8 * j + g.scanArc(k), u = j + g.scanNode(k);
                if (g.m_caps[e] == kAbsentCap || u < 0 || u >= net.size()) continue;
                if (g.nodeTree(u) != g.nodeTree(j)) continue;
                const bool feeds = g.nodeTree(j) == kSourceTree ? g.m_caps[e ^ 1] > 0 : g.m_caps[e] > 0;
                if (feeds) nearest = std::min(nearest, depth[u] + 1);
            }
            ASSERT_EQ(depth[j], nearest) << "node " << j;
            before += oldDepth[j];
            after += depth[j];
        }
    }
    EXPECT_LT(after, before);
}

TEST_F(ParallelSolver, SharedInstancesCutAsTheSerialSolver) {
    const std::vector<SharedGraph> graphs = loadSharedGraphs(sharedGraphsDir());
    if (graphs.empty()) GTEST_SKIP() << "no shared instances in '" << sharedGraphsDir() << "'";
    for (const SharedGraph& g : graphs) {
        if (g.net.size() >= kSanitizedNodes) continue;
        const Cut serial = solveGrid(g.net, 0);
        for (int blocks : kBlockCounts) {
            SCOPED_TRACE(::testing::Message() << g.name << ", " << blocks << " blocks");
            const Cut parallel = solveGrid(g.net, blocks);
            EXPECT_EQ(parallel.sinkSide, serial.sinkSide);
            // The flow is summed in double per solve, so it is the cut's value up
            // to float rounding (the serial sum in float drifts further).
            const double cost = g.net.cutCost(parallel.sinkSide);
            EXPECT_NEAR(parallel.flow, cost, 1e-5 * std::max(1.0, cost));
        }
    }
}

TEST_F(ParallelSolver, BandGraphsCutAsTheSerialSolver) {
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> side(8, 60), rows(8, 45);
    for (int round = 0; round < 200; ++round) {
        const int w = side(rng), h = rows(rng);
        std::vector<char> inBand;
        const GridNetwork net = bandNetwork(rng, w, h, round % 6, inBand);
        if (round % kSanitizedStride != 0) continue;
        std::vector<int> idOf;
        ZORVSEGraph serial(w * h, ZORVSEGraph::NeighbourTable{});
        buildBand(net, inBand, serial, idOf);
        const Cut expected = readCut(serial, serial.maxFlow(), serial.m_nodeCount);
        for (int blocks : kBlockCounts) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", " << w << " x " << h
                                              << ", " << blocks << " blocks");
            ZORVSEGraph band(w * h, ZORVSEGraph::NeighbourTable{}, blocks);
            buildBand(net, inBand, band, idOf);
            const Cut cut = readCut(band, band.maxFlow(), band.m_nodeCount);
            ASSERT_EQ(cut.flow, expected.flow);
            ASSERT_EQ(cut.sinkSide, expected.sinkSide);
            std::string why;
            ASSERT_TRUE(band.checkInvariants(&why)) << why;
        }
    }
}

// 8 x 4 in two blocks of four columns, with no arc between columns 3 and 4:
// no record is stored, nothing is merged, and each half keeps the cut it
// has when solved alone.
TEST_F(ParallelSolver, BlocksThatNothingJoinsKeepTheirOwnSolutions) {
    std::mt19937 rng(5);
    GridNetwork net = randomNetwork(rng, 8, 4, 3);
    for (int y = 0; y < 4; ++y) {
        const int i = y * 8 + 4;  // column 4: its left, upper-left slots; column 3's upper-right
        net.absent[i][0] = net.absent[i][1] = true;
        net.absent[y * 8 + 3][3] = true;
    }
    const Cut parallel = solveGrid(net, 2);
    EXPECT_EQ(parallel.sinkSide, solveGrid(net, 0).sinkSide);
    for (int half = 0; half < 2; ++half) {
        GridNetwork alone(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int from = y * 8 + x + 4 * half, to = y * 4 + x;
                alone.source[to] = net.source[from];
                alone.sink[to] = net.sink[from];
                alone.forward[to] = net.forward[from];
                alone.backward[to] = net.backward[from];
                for (int k = 0; k < 4; ++k)
                    alone.absent[to][k] = net.absent[from][k] || !alone.inside(to, k);
            }
        const Cut own = solveGrid(alone, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(parallel.sinkSide[y * 8 + x + 4 * half], own.sinkSide[y * 4 + x])
                    << "half " << half << " (" << x << ", " << y << ")";
    }
}

TEST_F(ParallelSolver, CancelFlagSetBeforehandEndsEveryPhaseAndRestoresTheArcs) {
    std::mt19937 rng(11);
    const GridNetwork net = randomNetwork(rng, 40, 30, 5);
    for (int blocks : kBlockCounts) {
        ZORVSEMarker::m_exitApp = true;
        ZORVSEGraph g(net.size(), 8 * net.size(), net.width, net.height, blocks);
        net.buildInto(g);
        const float folded = g.getFlow();
        EXPECT_EQ(g.maxFlow(), folded) << blocks;
        EXPECT_TRUE(ZORVSEMarker::m_exitApp.load());
        expectArcsRestored(g, net);
    }
}

// A hard grid: sparse terminals far apart make long searches.
TEST_F(ParallelSolver, CancelFlagRaisedDuringTheCallEndsItAndRestoresTheArcs) {
    std::mt19937 rng(12);
    const GridNetwork net = randomNetwork(rng, 300, 200, 9);
    for (int blocks : {4, 16}) {
        ZORVSEMarker::m_exitApp = false;
        ZORVSEGraph g(net.size(), 8 * net.size(), net.width, net.height, blocks);
        net.buildInto(g);
        std::thread canceller([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ZORVSEMarker::m_exitApp = true;
        });
        g.maxFlow();
        canceller.join();
        EXPECT_TRUE(ZORVSEMarker::m_exitApp.load());
        expectArcsRestored(g, net);
    }
}
