// Building the grid graph: records, arc naming, terminal folding, queues, reset.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "GridNetwork.h"
#include "LogCapture.h"
#include "ZORVSEGraph.h"

namespace {

// A link field holds kNoLink only while its node is in no queue. The last node of a queue links to
// itself, so every other value, index 0 included, means queued.
bool queued(int32_t link) {
    return link != kNoLink;
}

}  // namespace

TEST(FlowGraph, NewNodesAreFreeAndUnqueued) {
    ZORVSEGraph g(4, 32, 2, 2, 0);
    // Zero and negative counts must add nothing, so that the later request for 4 gives exactly 4
    // nodes.
    g.addNode(0);
    g.addNode(-3);
    EXPECT_EQ(g.m_nodeCount, 0);
    g.addNode(4);
    ASSERT_EQ(g.m_nodeCount, 4);
    EXPECT_EQ(g.m_nodeLast, g.m_nodes + 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.nodeParent(i), kNoParent);
        EXPECT_EQ(g.nodeTree(i), kFreeTree);
        EXPECT_EQ(g.m_nodes[i].trCap, 0.0f);
        EXPECT_FALSE(queued(g.m_nodes[i].nextActive));
        EXPECT_FALSE(queued(g.m_nodes[i].nextOrphan));
        // A node in no tree reads as 0, which is the source side in the labelling that cutCost
        // uses (1 = sink side).
        EXPECT_EQ(g.getTreeofNode(i), 0);
    }
}

TEST(FlowGraph, SmallAllocationsAreRaisedToSixteenRecords) {
    ZORVSEGraph g(3, 3, 4, 4, 0);
    g.addNode(16);  // ASan catches a write past a 3-record allocation
    EXPECT_EQ(g.m_nodeCount, 16);
    // Each call appends two capacities, so 16 calls write 32 values although the constructor was
    // asked for only 3.
    for (int i = 0; i < 16; ++i) g.addEdge(i, i, 1.0f, 2.0f, false);
    EXPECT_EQ(g.m_capCount, 32);
}

TEST(FlowGraph, AdditionsBeyondTheAllocationAreRefused) {
    LogCapture log;
    ZORVSEGraph g(16, 16, 4, 4, 0);
    g.addNode(10);
    // The two requests add up to 20, so the second one is cut to the 6 records left and logged; it
    // is not dropped whole, which would leave the count at 10.
    g.addNode(10);
    EXPECT_EQ(g.m_nodeCount, 16);
    EXPECT_TRUE(log.hasPrefix("E/Error: ZORVSEGraph::addNode"));
    // Twenty calls would need 40 values. The count has to stop at 32, which is 16 pairs.
    for (int i = 0; i < 20; ++i) g.addEdge(0, 0, 1.0f, 1.0f, false);
    EXPECT_EQ(g.m_capCount, 32);
}

TEST(FlowGraph, InvalidGridSizeIsLoggedAndSolvesWithoutArcs) {
    LogCapture log;
    ZORVSEGraph g(16, 64, 0, -5, 0);
    EXPECT_TRUE(log.contains("E/Error: ZORVSEGraph: invalid grid size 0 x -5"));
    g.addNode(1);
    // One unit passes straight from source to sink through the node, and the remaining source unit
    // has no arc to leave by. The flow is therefore min(2, 1) = 1.
    g.addtWeights(0, 2.0f, 1.0f);
    for (int k = 0; k < 4; ++k) g.addEdge(0, 0, 0, 0, true);
    EXPECT_EQ(g.maxFlow(), 1.0f);
}

TEST(FlowGraph, AddEdgeStoresPairsInCallOrderAndAbsentAsMinusTwo) {
    ZORVSEGraph g(16, 64, 4, 4, 0);
    g.addNode(1);
    g.addEdge(7, 99, 1.5f, 2.5f, false);  // i and j are not read
    // The absent flag wins over the capacities passed with it: 3 and 4 must not show up in the
    // array. The pair still takes its two places, which keeps later pairs at their computed index.
    g.addEdge(0, 0, 3.0f, 4.0f, true);
    EXPECT_EQ(g.m_capCount, 4);
    EXPECT_EQ(g.m_capLast, g.m_caps + 4);
    EXPECT_EQ(g.m_caps[0], 1.5f);
    EXPECT_EQ(g.m_caps[1], 2.5f);
    EXPECT_EQ(g.m_caps[2], kAbsentCap);
    EXPECT_EQ(g.m_caps[3], kAbsentCap);
}

TEST(FlowGraph, ArcHeadsFollowTheSlotLayoutAndSistersAreXorOne) {
    const int w = 5;
    ZORVSEGraph g(25, 200, w, 5, 0);
    const int i = 12;  // interior node
    // Node 12 is at column 2, row 2, so its left, upper-left, up and upper-right neighbours are
    // 11, 6, 7 and 8.
    const int neighbour[4] = {i - 1, i - w - 1, i - w, i - w + 1};
    for (int k = 0; k < 4; ++k) {
        // A node owns eight values, two per slot. Slot 1 of node 12 is the pair 98 and 99: 98
        // leads to node 6 and 99 leads back to 12. Pairs start at an even index, so flipping the
        // lowest bit switches between the two.
        EXPECT_EQ(g.arcHead(8 * i + 2 * k), neighbour[k]) << "slot " << k;
        EXPECT_EQ(g.arcHead(8 * i + 2 * k + 1), i) << "slot " << k;
        EXPECT_EQ(g.arcHead((8 * i + 2 * k) ^ 1), i);
    }
    // These entries cannot be indexed by an arc's low three bits and added to its node: entry 2 is
    // 0, yet arc 8 * i + 2 leads to i - w - 1. Heads have to be read through arcHead.
    const int expectedOffsets[8] = {-1, -1, 0, -w - 1, 0, -w, 0, -w + 1};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(g.m_headOffset[k], expectedOffsets[k]);
}

// addToEdge walks the scan order, skips border positions whatever their
// stored value, and finds the first present arc to j.
TEST(FlowGraph, AddToEdgeFindsOnlyPresentGridNeighbours) {
    // 3 x 3 grid whose builder stored 1.0 in every slot, borders included.
    ZORVSEGraph g(9, 72, 3, 3, 0);
    g.addNode(9);
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 4; ++k) g.addEdge(i, 0, 1.0f, 1.0f, false);
    // Only backward slots are stored, so an arc to a later node lives in that later node's record.
    // For 0 -> 1 it is the second value of node 1's left slot, 8 * 1 + 1 = 9, and for 4 -> 0 the
    // first value of node 4's own upper-left slot, 34.
    struct Case {
        int i, j;
        int arc;  // arc expected to change, -1 none
    } cases[] = {
        {0, 1, 8 * 1 + 1},  // right of node 0
        {0, 4, 8 * 4 + 3},  // lower-right
        {0, 3, 8 * 3 + 5},  // down
        {2, 3, -1},         // "right" of the last column would wrap to the next row
        {3, 2, -1},         // "left" of column 0 would wrap to the previous row
        {3, 5, -1},         // lower-left of column 0 wraps
        {4, 0, 8 * 4 + 2},  // upper-left
        {4, 8, 8 * 8 + 3},  // lower-right
        {4, 4, -1},         // a node is not its own neighbour
        {8, 9, -1},         // beyond the grid
    };
    for (const Case& c : cases) {
        // The graph is shared by all cases and keeps their additions, so each case compares with a
        // copy taken just before its call. All 72 values are checked, which also catches a write
        // to a wrong arc.
        std::vector<float> before(g.m_caps, g.m_caps + 72);
        g.addToEdge(c.i, c.j, 2.0f, 3.0f);
        for (int e = 0; e < 72; ++e) {
            float expected = before[e];
            if (c.arc >= 0 && e == c.arc) expected += 2.0f;
            // The second amount goes to the sister arc: 0 -> 1 adds 2 to value 9 and 3 to value 8.
            if (c.arc >= 0 && e == (c.arc ^ 1)) expected += 3.0f;
            ASSERT_EQ(g.m_caps[e], expected) << c.i << " -> " << c.j << ", value " << e;
        }
    }
}

TEST(FlowGraph, AddToEdgeSkipsArcsStoredAsAbsent) {
    ZORVSEGraph g(4, 32, 2, 2, 0);
    g.addNode(4);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) g.addEdge(i, 0, 1.0f, 1.0f, true);
    // The pair between nodes 0 and 1 is values 8 and 9. Adding to the absent mark would turn it
    // into what looks like a usable capacity.
    g.addToEdge(0, 1, 5.0f, 5.0f);
    EXPECT_EQ(g.m_caps[9], kAbsentCap);
    EXPECT_EQ(g.m_caps[8], kAbsentCap);
}

TEST(FlowGraph, TerminalWeightsFoldIntoOneResidualArc) {
    // The smaller of the source and sink amounts becomes flow at once and the signed difference
    // stays in trCap, positive towards the source. With 2 and 7, the flow is 2 and trCap is 2 - 7
    // = -5.
    struct Case {
        float s1, t1, s2, t2;
        float trCap, flow;
    } cases[] = {
        {5, 0, 0, 3, 2, 3},   // the documented example
        {0, 3, 5, 0, 2, 3},   // the other order folds the same
        {2, 7, 0, 0, -5, 2},  // both at once
        {4, 4, 0, 0, 0, 4},   // cancels out entirely
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ZORVSEGraph g(16, 16, 1, 1, 0);
        g.addNode(1);
        g.addtWeights(0, c.s1, c.t1);
        // The second call has to combine with the residual left by the first: 5 from the source
        // followed by 3 to the sink leaves 2, with 3 counted as flow.
        g.addtWeights(0, c.s2, c.t2);
        EXPECT_EQ(g.m_nodes[0].trCap, c.trCap) << c.s1 << "," << c.t1 << " " << c.s2 << "," << c.t2;
        EXPECT_EQ(g.getFlow(), c.flow);
    }
}

TEST(FlowGraph, ConcurrentTerminalWeightsOnDistinctNodesLoseNoFlow) {
    const int n = 1 << 16, threads = 8;
    ZORVSEGraph g(n, 4 * n, 256, n / 256, 0);
    g.addNode(n);
    std::vector<std::thread> team;
    for (int t = 0; t < threads; ++t)
        team.emplace_back([&g, t] {
            // Thread t takes nodes t, t + 8, t + 16 and so on, so no node has two writers. The
            // flow total is what all threads add to, and neighbouring records are written by
            // different threads.
            for (int i = t; i < n; i += threads) g.addtWeights(i, 1.0f, 2.0f);
        });
    for (auto& th : team) th.join();
    // Every call contributes min(1, 2) = 1, giving 65536 in total. A single lost update would make
    // the sum smaller.
    EXPECT_EQ(g.getFlow(), static_cast<float>(n));  // exact: sums of small integers
    for (int i = 0; i < n; ++i) ASSERT_EQ(g.m_nodes[i].trCap, -1.0f);
}

TEST(FlowGraph, ActiveQueueIsFifoAndRefusesQueuedOrPoppedNodes) {
    ZORVSEGraph g(16, 16, 4, 4, 0);
    g.addNode(4);
    nodes* n = g.m_nodes;
    EXPECT_EQ(g.GetTopActiveQueueNode(), nullptr);
    g.AddToActiveQueue(n + 2);
    g.AddToActiveQueue(n + 0);
    g.AddToActiveQueue(n + 2);  // already queued: no change
    g.AddToActiveQueue(n + 3);
    EXPECT_EQ(n[3].nextActive, 3);  // the tail links to itself
    EXPECT_TRUE(g.checkInvariants());
    nodes* top = g.GetTopActiveQueueNode();
    EXPECT_EQ(top, n + 2);
    EXPECT_TRUE(queued(top->nextActive));  // popped, not yet cleared
    // The link is still set after the pop, so the node counts as queued. Were it accepted, it
    // would come out again after node 3, where nullptr is expected.
    g.AddToActiveQueue(top);               // refused
    EXPECT_EQ(g.GetTopActiveQueueNode(), n + 0);
    EXPECT_EQ(g.GetTopActiveQueueNode(), n + 3);
    EXPECT_EQ(g.GetTopActiveQueueNode(), nullptr);
    EXPECT_EQ(g.m_activeFirst, kNoLink);
    EXPECT_EQ(g.m_activeLast, kNoLink);
    n[2].nextActive = kNoLink;  // the solver clears the mark; the node may come back
    g.AddToActiveQueue(n + 2);
    EXPECT_EQ(g.GetTopActiveQueueNode(), n + 2);
}

TEST(FlowGraph, OrphanQueueIsFifoAndRequeueOnlyDropsTheParent) {
    ZORVSEGraph g(16, 16, 4, 4, 0);
    g.addNode(4);
    nodes* n = g.m_nodes;
    g.nodeTree(1) = kSourceTree;
    g.setParent(1, kParentTerminal);
    g.nodeTree(3) = kSourceTree;
    g.setParent(3, kParentTerminal);
    g.AddToOrphanQueue(n + 1);
    g.AddToOrphanQueue(n + 3);
    EXPECT_EQ(g.nodeParent(1), kNoParent);
    // Arc 8 is the first value of node 1's own record (8 * 1 + 0). The node now has a parent while
    // its old queue entry is still waiting.
    g.setParent(1, 8);  // re-adopted meanwhile
    // The second request must clear the parent again without adding an entry: the pops below give
    // 1, 3 and then nullptr.
    g.AddToOrphanQueue(n + 1);
    EXPECT_EQ(g.nodeParent(1), kNoParent);
    EXPECT_TRUE(g.checkInvariants());
    nodes* top = g.GetTopOrphanQueueNode();
    EXPECT_EQ(top, n + 1);
    // Unlike the active queue, popping an orphan clears its link at once.
    EXPECT_FALSE(queued(top->nextOrphan));
    EXPECT_EQ(g.GetTopOrphanQueueNode(), n + 3);
    EXPECT_EQ(g.GetTopOrphanQueueNode(), nullptr);
}

TEST(FlowGraph, ResetClearsWhatTheLastBuildUsed) {
    ZORVSEGraph untouched(16, 16, 4, 4, 0);
    untouched.reset();
    EXPECT_EQ(untouched.m_nodeCount, 0);
    EXPECT_EQ(untouched.m_capCount, 0);
    EXPECT_EQ(untouched.getFlow(), 0.0f);
    EXPECT_EQ(untouched.GetTopActiveQueueNode(), nullptr);
    EXPECT_EQ(untouched.GetTopOrphanQueueNode(), nullptr);

    GridNetwork net(3, 2);
    for (int i = 0; i < 6; ++i) {
        net.source[i] = static_cast<float>(i % 3);
        net.sink[i] = static_cast<float>(i % 2);
        net.forward[i].fill(1.0f);
        net.backward[i].fill(2.0f);
    }
    ZORVSEGraph g(6, 48, 3, 2, 0);
    net.buildInto(g);
    // Solving first leaves trees, parents, links and flow behind, so reset has more to clear than
    // what the builder wrote.
    g.maxFlow();
    g.reset();
    EXPECT_EQ(g.m_nodeCount, 0);
    EXPECT_EQ(g.m_capCount, 0);
    EXPECT_EQ(g.m_nodeLast, g.m_nodes);
    EXPECT_EQ(g.m_capLast, g.m_caps);
    EXPECT_EQ(g.getFlow(), 0.0f);
    EXPECT_EQ(g.m_activeFirst, kNoLink);
    EXPECT_EQ(g.m_orphanFirst, kNoLink);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.nodeTree(i), kFreeTree);
        EXPECT_EQ(g.m_nodes[i].trCap, 0.0f);
        EXPECT_FALSE(queued(g.m_nodes[i].nextActive));
    }
    // The builder stored slots outside the grid as absent, such as value 0, the left slot of node
    // 0. Zero here shows that those marks are gone too.
    for (int e = 0; e < 24; ++e) EXPECT_EQ(g.m_caps[e], 0.0f);
}

TEST(FlowGraph, ResetNewKeepsTheShapeWithZeroCapacities) {
    ZORVSEGraph g(4, 32, 2, 2, 0);
    g.addNode(4);
    for (int i = 0; i < 4; ++i) {
        g.addtWeights(i, 3.0f, 1.0f);
        for (int k = 0; k < 4; ++k) g.addEdge(i, 0, 1.0f, 1.0f, false);
    }
    // Before this call each node holds trCap 2 and the flow is 4. Unlike reset, the counts stay at
    // 4 and 32 while the values go to zero.
    g.resetNew();
    EXPECT_EQ(g.m_nodeCount, 4);
    EXPECT_EQ(g.m_capCount, 32);
    EXPECT_EQ(g.getFlow(), 0.0f);
    for (int e = 0; e < 32; ++e) EXPECT_EQ(g.m_caps[e], 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.m_nodes[i].trCap, 0.0f);
}
