// The serial solver: small grids with known flows and trees, adoption order,
// cancellation and the request time limit.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "GridNetwork.h"
#include "RandomNetwork.h"
#include "ZORVSEGraph.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPool.h"
#include "ZORVSETimer.h"

namespace {

// Clears the cancel flag and the request timer around each test.
class SerialSolver : public ::testing::Test {
  protected:
    void SetUp() override {
        ZORVSEMarker::m_exitApp = false;
        g_cancelTimer = nullptr;
    }
    void TearDown() override {
        ZORVSEMarker::m_exitApp = false;
        if (g_cancelTimer != nullptr) destroy_timer(g_cancelTimer);
        g_cancelTimer = nullptr;
    }
    // A running request timer that started `ms` milliseconds ago.
    void startTimerAgo(int ms) {
        g_cancelTimer = create_timer();
        start_cpu_timer(g_cancelTimer);
        g_cancelTimer->startTime.seconds -= ms / 1000;
    }
};

// W = 2, H = 1: node 0 -> source 5, node 1 -> sink 3, arc 9 (0 -> 1) given.
GridNetwork twoByOne(float forwardCap) {
    GridNetwork net(2, 1);
    net.source[0] = 5;
    net.sink[1] = 3;
    net.backward[1][0] = forwardCap;  // node 1's left slot, value 9: left -> node 1
    net.forward[1][0] = 0;            // value 8: node 1 -> left
    return net;
}

void expectValid(const ZORVSEGraph& g) {
    std::string why;
    EXPECT_TRUE(g.checkInvariants(&why)) << why;
}

}  // namespace

TEST_F(SerialSolver, TwoByOneCutAtTheSinkArcFreesAndRegrowsTheSinkNode) {
    const GridNetwork net = twoByOne(4);
    ZORVSEGraph g(2, 16, 2, 1, 0);
    net.buildInto(g);
    ASSERT_EQ(g.m_caps[9], 4.0f);
    EXPECT_EQ(g.maxFlow(), 3.0f);
    EXPECT_EQ(g.nodeTree(1), kSourceTree);
    EXPECT_EQ(g.nodeParent(1), 8);  // back to node 0 over the arc with 1 left
    EXPECT_EQ(g.m_caps[9], 1.0f);
    EXPECT_EQ(g.m_caps[8], 3.0f);
    EXPECT_EQ(g.m_nodes[0].trCap, 2.0f);
    EXPECT_EQ(g.m_nodes[1].trCap, 0.0f);
    EXPECT_EQ(g.getTreeofNode(0), 0);
    EXPECT_EQ(g.getTreeofNode(1), 0);
    expectValid(g);
}

TEST_F(SerialSolver, TwoByOneCutAtTheMiddleArcKeepsBothTrees) {
    const GridNetwork net = twoByOne(2);
    ZORVSEGraph g(2, 16, 2, 1, 0);
    net.buildInto(g);
    EXPECT_EQ(g.maxFlow(), 2.0f);
    EXPECT_EQ(g.nodeTree(0), kSourceTree);
    EXPECT_EQ(g.m_nodes[0].trCap, 3.0f);
    EXPECT_EQ(g.nodeTree(1), kSinkTree);
    EXPECT_EQ(g.m_nodes[1].trCap, -1.0f);
    EXPECT_EQ(g.getTreeofNode(0), 0);
    EXPECT_EQ(g.getTreeofNode(1), 1);
    expectValid(g);
}

TEST_F(SerialSolver, OneByOneGridHasNoArcsAndOnlyFoldsItsTerminals) {
    GridNetwork net(1, 1);
    net.source[0] = 4;
    net.sink[0] = 6;
    ZORVSEGraph g(1, 8, 1, 1, 0);
    net.buildInto(g);
    for (int e = 0; e < 8; ++e) EXPECT_EQ(g.m_caps[e], kAbsentCap);
    EXPECT_EQ(g.maxFlow(), 4.0f);
    EXPECT_EQ(g.getTreeofNode(0), 1);
}

TEST_F(SerialSolver, WithoutTerminalCapacityNothingIsActiveAndEveryNodeIsSourceSide) {
    GridNetwork net(3, 3);
    for (int i = 0; i < 9; ++i) net.forward[i].fill(1.0f);
    ZORVSEGraph g(9, 72, 3, 3, 0);
    net.buildInto(g);
    g.maxflowInit();
    EXPECT_EQ(g.m_activeFirst, kNoLink);
    EXPECT_EQ(g.maxFlowSerialCall(), 0.0f);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(g.getTreeofNode(i), 0);

    ZORVSEGraph empty(16, 16, 4, 4, 0);
    EXPECT_EQ(empty.maxFlow(), 0.0f);
}

// Values stored in border slots do not join nodes across the grid's edges:
// on a 2 x 2 grid, node 2's "left" slot would wrap to node 1.
TEST_F(SerialSolver, BorderSlotsAreAbsentWhateverTheBuilderStored) {
    ZORVSEGraph g(4, 32, 2, 2, 0);
    g.addNode(4);
    g.addtWeights(1, 5, 0);
    g.addtWeights(2, 0, 5);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) {
            const bool wrapToNodeOne = i == 2 && k == 0;
            g.addEdge(i, 0, wrapToNodeOne ? 7.0f : 0.0f, wrapToNodeOne ? 7.0f : 0.0f, false);
        }
    EXPECT_EQ(g.maxFlow(), 0.0f);
    EXPECT_EQ(g.getTreeofNode(1), 0);
    EXPECT_EQ(g.getTreeofNode(2), 1);
}

TEST_F(SerialSolver, NodeZeroReachesOnlyRightLowerRightAndDown) {
    // Node 0 is a source; every other node is a sink reachable only by its
    // own arc from node 0, so the flow counts node 0's usable arcs.
    const int w = 3, h = 3;
    GridNetwork net(w, h);
    net.source[0] = 100;
    for (int i = 1; i < w * h; ++i) net.sink[i] = 1;
    net.backward[1][0] = 1;  // 0 -> right
    net.backward[4][1] = 1;  // 0 -> lower-right
    net.backward[3][2] = 1;  // 0 -> down
    ZORVSEGraph g(w * h, 8 * w * h, w, h, 0);
    net.buildInto(g);
    EXPECT_EQ(g.maxFlow(), 3.0f);
    for (int i : {1, 3, 4}) EXPECT_EQ(g.getTreeofNode(i), 0) << i;
    for (int i : {2, 5, 6, 7, 8}) EXPECT_EQ(g.getTreeofNode(i), 1) << i;
}

TEST_F(SerialSolver, CancelFlagSetBeforehandReturnsTheFoldedFlow) {
    const GridNetwork net = twoByOne(4);
    ZORVSEGraph g(2, 16, 2, 1, 0);
    net.buildInto(g);
    g.addtWeights(0, 0, 1);  // folds 1 into the flow
    ZORVSEMarker::m_exitApp = true;
    EXPECT_EQ(g.maxFlow(), 1.0f);
    EXPECT_EQ(g.m_caps[9], 4.0f);  // nothing pushed
    EXPECT_TRUE(ZORVSEMarker::m_exitApp.load());
}

TEST_F(SerialSolver, ExpiredRequestTimerStopsAfterTheFirstIteration) {
    // 1 x 4 chain: source at the left end, sink at the right end. The first
    // iteration only grows node 0 into node 1.
    GridNetwork net(4, 1);
    net.source[0] = 5;
    net.sink[3] = 5;
    for (int i = 1; i < 4; ++i) net.backward[i][0] = 2;
    ZORVSEGraph g(4, 32, 4, 1, 0);
    net.buildInto(g);
    startTimerAgo(11000);
    EXPECT_EQ(g.maxFlow(), 0.0f);
    EXPECT_TRUE(ZORVSEMarker::m_exitApp.load());
    EXPECT_EQ(g.nodeTree(1), kSourceTree);
    EXPECT_EQ(g.nodeTree(2), kFreeTree);
    expectValid(g);

    // A fresh request with time left runs to the end.
    ZORVSEMarker::m_exitApp = false;
    destroy_timer(g_cancelTimer);
    startTimerAgo(0);
    net.buildInto(g);
    EXPECT_EQ(g.maxFlow(), 2.0f);
    EXPECT_FALSE(ZORVSEMarker::m_exitApp.load());
}

TEST_F(SerialSolver, AugmentationSaturatesTheBottleneckAndOrphansInPathOrder) {
    // 1 x 4 chain 0 - 1 - 2 - 3, source at 0 (trCap 4), sink at 3 (trCap -4);
    // trees 0 <- 1 and 2 -> 3 built by hand, middle arc 1 -> 2.
    ZORVSEGraph g(4, 32, 4, 1, 0);
    g.addNode(4);
    g.addtWeights(0, 4, 0);
    g.addtWeights(3, 0, 4);
    const float rightCap[4] = {0, 3, 1, 3};  // capacity (i-1) -> i
    for (int i = 0; i < 4; ++i) {
        g.addEdge(i, i - 1, 0, rightCap[i], i == 0);
        for (int k = 1; k < 4; ++k) g.addEdge(i, 0, 0, 0, true);
    }
    g.maxflowInit();
    nodes* n = g.m_nodes;
    g.nodeTree(1) = kSourceTree;
    g.setParent(1, 8 * 1 + 0);  // 1 -> 0
    g.nodeTree(2) = kSinkTree;
    g.setParent(2, 8 * 3 + 1);  // 2 -> 3
    g.AugmentPath(8 * 2 + 1);   // 1 -> 2, capacity 1: the bottleneck
    EXPECT_EQ(g.getFlow(), 1.0f);
    EXPECT_EQ(g.m_caps[8 * 2 + 1], 0.0f);
    EXPECT_EQ(g.m_caps[8 * 2 + 0], 1.0f);
    EXPECT_EQ(g.m_caps[8 * 3 + 1], 2.0f);
    EXPECT_EQ(n[0].trCap, 3.0f);
    EXPECT_EQ(n[3].trCap, -3.0f);
    EXPECT_EQ(g.GetTopOrphanQueueNode(), nullptr);  // only the middle arc saturated

    // A second path whose terminal arcs saturate on both sides: sink root
    // first, then source-side nodes from the middle outward, then the root.
    ZORVSEGraph h(3, 24, 3, 1, 0);
    h.addNode(3);
    h.addtWeights(0, 2, 0);
    h.addtWeights(2, 0, 2);
    for (int i = 0; i < 3; ++i) {
        h.addEdge(i, i - 1, 0, i == 1 ? 2.0f : 5.0f, i == 0);
        for (int k = 1; k < 4; ++k) h.addEdge(i, 0, 0, 0, true);
    }
    h.maxflowInit();
    h.nodeTree(1) = kSourceTree;
    h.setParent(1, 8 * 1 + 0);
    h.AugmentPath(8 * 2 + 1);  // 1 -> 2
    EXPECT_EQ(h.getFlow(), 2.0f);
    EXPECT_EQ(h.GetTopOrphanQueueNode(), h.m_nodes + 2);  // sink root
    EXPECT_EQ(h.GetTopOrphanQueueNode(), h.m_nodes + 1);  // 0 -> 1 saturated
    EXPECT_EQ(h.GetTopOrphanQueueNode(), h.m_nodes + 0);  // source root
    EXPECT_EQ(h.GetTopOrphanQueueNode(), nullptr);
}

// An orphan in the middle of a 3 x 3 grid with four source-tree neighbours
// at chosen depths: the shortest chain wins, the earlier in scan order on a tie.
TEST_F(SerialSolver, OrphanAdoptsTheNearestNeighbourEarliestInScanOrder) {
    struct Case {
        const char* name;
        int leftDepth, upDepth, rightDepth;  // arcs from the neighbour to the source
        int expectedArc;                     // -1: freed
    } cases[] = {
        {"tie left first", 1, 1, 1, 8 * 4 + 0},
        {"up shorter", 3, 1, 2, 8 * 4 + 4},
        {"right shortest", 3, 0, 1, 8 * 5 + 1},
        {"diagonal root ties with right, earlier in scan order", 3, 2, 1, 8 * 4 + 2},
        {"no chain reaches the source", 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nodes: 0 1 2 / 3 4 5 / 6 7 8; orphan 4. Every pair has capacity 1.
        GridNetwork net(3, 3);
        for (int i = 0; i < 9; ++i) {
            net.forward[i].fill(1.0f);
            net.backward[i].fill(1.0f);
        }
        ZORVSEGraph g(9, 72, 3, 3, 0);
        net.buildInto(g);
        g.maxflowInit();
        nodes* n = g.m_nodes;
        for (int i = 0; i < 9; ++i) {
            g.nodeTree(i) = kFreeTree;
            g.setParent(i, kNoParent);
        }
        // Hand-made chains to the source, all inside column 0, row 0 and
        // column 2: a depth-d neighbour is d arcs from its root.
        auto root = [&](int i) {
            g.nodeTree(i) = kSourceTree;
            g.setParent(i, kParentTerminal);
            n[i].trCap = 1;
        };
        auto child = [&](int i, int arc) {
            g.nodeTree(i) = kSourceTree;
            g.setParent(i, arc);
        };
        // left neighbour 3: depth 1 = root; depth 3 = 3 <- 6 <- 7 (root).
        if (c.leftDepth == 1) root(3);
        if (c.leftDepth == 3) {
            root(7);
            child(6, 8 * 7 + 1);  // 6 -> 7 (node 7's left slot, reverse value)
            child(3, 8 * 6 + 5);  // 3 -> 6 (down of 3 is node 6's up slot, reverse)
        }
        // up neighbour 1: depth 1 = root; depth 2 = 1 <- 0 (root).
        if (c.upDepth == 1) root(1);
        if (c.upDepth == 2) {
            root(0);
            child(1, 8 * 1 + 0);  // 1 -> 0
        }
        // right neighbour 5: depth 1 = root; depth 2 = 5 <- 2 (root).
        if (c.rightDepth == 1) root(5);
        if (c.rightDepth == 2) {
            root(2);
            child(5, 8 * 5 + 4);  // 5 -> 2
        }
        g.nodeTree(4) = kSourceTree;
        g.setParent(4, kNoParent);
        g.ProcessSourceOrphans(n + 4);
        if (c.expectedArc >= 0) {
            EXPECT_EQ(g.nodeParent(4), c.expectedArc);
            EXPECT_EQ(g.nodeTree(4), kSourceTree);
        } else {
            EXPECT_EQ(g.nodeParent(4), kNoParent);
            EXPECT_EQ(g.nodeTree(4), kFreeTree);
        }
    }
}

TEST_F(SerialSolver, FreedOrphanOrphansItsChildrenAndActivatesItsFeeders) {
    // 3 x 1 chain 0 - 1 - 2: node 0 is a child of orphan 1 (0 -> 1), node 2 a
    // source root that can push into 1. Orphan 1 has no valid parent: 2 is
    // cut off by a saturated arc 2 -> 1.
    ZORVSEGraph g(3, 24, 3, 1, 0);
    g.addNode(3);
    g.addtWeights(2, 1, 0);
    for (int i = 0; i < 3; ++i) {
        // slot 0 of node i: value 8i: i -> i-1, value 8i+1: i-1 -> i
        const float toLeft = i == 2 ? 0.0f : 1.0f;  // 2 -> 1 saturated
        g.addEdge(i, i - 1, toLeft, 1.0f, i == 0);
        for (int k = 1; k < 4; ++k) g.addEdge(i, 0, 0, 0, true);
    }
    g.maxflowInit();
    nodes* n = g.m_nodes;
    while (g.GetTopActiveQueueNode() != nullptr) {
    }
    n[2].nextActive = kNoLink;
    g.nodeTree(0) = kSourceTree;
    g.setParent(0, 8 * 1 + 1);  // 0 -> 1
    g.nodeTree(1) = kSourceTree;
    g.setParent(1, kNoParent);
    g.ProcessSourceOrphans(n + 1);
    EXPECT_EQ(g.nodeTree(1), kFreeTree);
    EXPECT_EQ(g.GetTopOrphanQueueNode(), n + 0);  // its child
    EXPECT_EQ(g.nodeParent(0), kNoParent);
    // Node 0 can push into 1 (value 9 = 0 -> 1 is 1) and is queued; node 2
    // cannot (2 -> 1 is saturated) and is not.
    EXPECT_EQ(g.GetTopActiveQueueNode(), n + 0);
    EXPECT_EQ(g.GetTopActiveQueueNode(), nullptr);
}

TEST_F(SerialSolver, StoppedRequestTimerCountsItsFrozenReading) {
    const GridNetwork net = twoByOne(4);
    ZORVSEGraph g(2, 16, 2, 1, 0);
    struct Case {
        int elapsedMs;
        bool stops;
    } cases[] = {{11000, true}, {9000, false}};
    for (const Case& c : cases) {
        ZORVSEMarker::m_exitApp = false;
        if (g_cancelTimer != nullptr) destroy_timer(g_cancelTimer);
        startTimerAgo(c.elapsedMs);
        stop_cpu_timer(g_cancelTimer);
        net.buildInto(g);
        // The first iteration augments and frees node 1; only a solve that
        // goes on grows node 0's tree back into it.
        EXPECT_EQ(g.maxFlow(), 3.0f) << c.elapsedMs;
        EXPECT_EQ(ZORVSEMarker::m_exitApp.load(), c.stops) << c.elapsedMs;
        EXPECT_EQ(g.nodeTree(1), c.stops ? kFreeTree : kSourceTree) << c.elapsedMs;
    }
}

// A graph with blocks is solved by the block-parallel solver and gives the
// same cut.
TEST_F(SerialSolver, GraphWithBlocksGivesTheSerialCut) {
    GridNetwork net(6, 5);
    for (int i = 0; i < net.size(); ++i) {
        net.source[i] = static_cast<float>((i * 7) % 5);
        net.sink[i] = static_cast<float>((i * 3) % 4);
        net.forward[i].fill(1.5f);
        net.backward[i].fill(0.5f);
    }
    ZORVSEGraph serial(30, 240, 6, 5, 0), blocks(30, 240, 6, 5, 4);
    net.buildInto(serial);
    net.buildInto(blocks);
    EXPECT_EQ(blocks.maxFlow(), serial.maxFlow());
    for (int i = 0; i < net.size(); ++i)
        EXPECT_EQ(blocks.getTreeofNode(i), serial.getTreeofNode(i)) << i;
}

// Called from inside a parallel region the block solver gets a team of one
// thread (no nested parallelism): that thread takes every block and every
// merge in turn, and the cut is still the serial one.
TEST_F(SerialSolver, GraphWithBlocksSolvedInsideAParallelRegionGivesTheSerialCut) {
    std::mt19937 rng(25);
    const GridNetwork net = randomNetwork(rng, 24, 18);
    ZORVSEGraph serial(net.size(), 8 * net.size(), 24, 18, 0);
    net.buildInto(serial);
    const float expected = serial.maxFlow();
    std::vector<std::vector<int>> labels(2, std::vector<int>(net.size()));
    float flows[2] = {0, 0};
    parallelFor(2, 0, 2, [&](int t) {
        ZORVSEGraph blocks(net.size(), 8 * net.size(), 24, 18, 6);
        net.buildInto(blocks);
        flows[t] = blocks.maxFlow();
        for (int i = 0; i < net.size(); ++i) labels[t][i] = blocks.getTreeofNode(i);
    });
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(flows[t], expected) << t;
        for (int i = 0; i < net.size(); ++i)
            ASSERT_EQ(labels[t][i], serial.getTreeofNode(i))
                << "team thread " << t << ", node " << i;
    }
}

// A block view shares the arrays of its graph, has its own queues and flow,
// and releases nothing when destroyed.
TEST_F(SerialSolver, BlockViewSharesTheArraysAndOwnsNothing) {
    const GridNetwork net = twoByOne(4);
    ZORVSEGraph g(2, 16, 2, 1, 0);
    net.buildInto(g);
    g.maxflowInit();
    {
        ZORVSEGraph view(&g, 0, 1, 1, 1);
        EXPECT_EQ(view.m_nodes, g.m_nodes);
        EXPECT_EQ(view.m_caps, g.m_caps);
        EXPECT_EQ(view.m_nodeCount, 2);
        EXPECT_EQ(view.m_blockCol, 1);
        EXPECT_EQ(view.GetTopActiveQueueNode(), nullptr);
        EXPECT_EQ(view.m_headOffset[3], -3);
    }
    EXPECT_EQ(g.m_caps[9], 4.0f);  // intact after the view is gone
    EXPECT_EQ(g.maxFlowSerialCall(), 3.0f);
}

// A chain of 5000 nodes from a source root to a sink root: the trees meet in
// the middle, so the one augmenting path has about 2500 nodes on each side,
// more than the augmentation keeps, and the pushes follow the rest of each
// side by its parent links. The single bottleneck arc decides the flow and
// the cut wherever it lies.
TEST_F(SerialSolver, AugmentingPathsLongerThanTheKeptNodesPushOnEveryArc) {
    constexpr int kLength = 5000;
    for (const int bottleneck : {1, 1700, 2499, 2501, 3300, kLength - 1}) {
        SCOPED_TRACE(::testing::Message() << "bottleneck arc into node " << bottleneck);
        GridNetwork net(kLength, 1);
        net.source[0] = 100;
        net.sink[kLength - 1] = 100;
        for (int i = 1; i < kLength; ++i) {
            net.backward[i][0] = i == bottleneck ? 1.0f : 2.0f + 0.25f * static_cast<float>(i % 7);
            net.forward[i][0] = 0.5f;  // back toward the source
        }
        ZORVSEGraph g(kLength, 8 * kLength, kLength, 1, 0);
        net.buildInto(g);
        EXPECT_EQ(g.maxFlow(), 1.0f);
        EXPECT_EQ(g.m_caps[8 * bottleneck + 1], 0.0f);
        EXPECT_EQ(g.m_caps[8 * bottleneck], 1.5f);
        // Every other arc of the path carries the unit too.
        const int other = bottleneck == 1 ? 2 : 1;
        EXPECT_EQ(g.m_caps[8 * other + 1], 2.0f + 0.25f * static_cast<float>(other % 7) - 1.0f);
        EXPECT_EQ(g.m_caps[8 * (kLength - 1) + 1],
                  bottleneck == kLength - 1
                      ? 0.0f
                      : 2.0f + 0.25f * static_cast<float>((kLength - 1) % 7) - 1.0f);
        int wrong = 0;
        for (int i = 0; i < kLength; ++i) wrong += g.getTreeofNode(i) != (i >= bottleneck ? 1 : 0);
        EXPECT_EQ(wrong, 0);
        expectValid(g);
    }
}
