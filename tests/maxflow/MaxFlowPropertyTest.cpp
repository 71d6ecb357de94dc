// The solver against a plain Edmonds-Karp max-flow on small random grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "GridNetwork.h"
#include "RandomNetwork.h"
#include "ZORVSEGraph.h"
#include "ZORVSEMarker.h"

namespace {

// Dense Edmonds-Karp in double. Node ids: grid nodes, then source, then sink.
class ReferenceFlow {
  public:
    // Builds a full matrix of residual capacities, one row per tail node. Its size uses m_n, which
    // works because m_n is declared, and so initialised, before m_res. Memory grows with the
    // square of the node count: a 12 x 9 grid needs 110 x 110 doubles.
    explicit ReferenceFlow(const GridNetwork& net)
        : m_n(net.size() + 2), m_s(net.size()), m_t(net.size() + 1), m_res(m_n * m_n, 0.0) {
        for (int i = 0; i < net.size(); ++i) {
            res(m_s, i) += net.source[i];
            res(i, m_t) += net.sink[i];
            for (int k = 0; k < 4; ++k) {
                if (!net.present(i, k)) continue;
                const int j = net.neighbour(i, k);
                res(i, j) += net.forward[i][k];
                res(j, i) += net.backward[i][k];
            }
        }
    }

    // Repeatedly finds a shortest augmenting path by breadth-first search and saturates it, until
    // the sink can't be reached. The final residual capacities stay in m_res, where reachesSink
    // reads them.
    double solve() {
        double flow = 0;
        std::vector<int> prev(m_n);
        for (;;) {
            std::fill(prev.begin(), prev.end(), -1);
            // -1 marks an unvisited node. The source is its own predecessor, so the search never
            // enters it again.
            prev[m_s] = m_s;
            std::deque<int> queue{m_s};
            while (!queue.empty() && prev[m_t] < 0) {
                const int u = queue.front();
                queue.pop_front();
                for (int v = 0; v < m_n; ++v)
                    if (prev[v] < 0 && res(u, v) > 0) {
                        prev[v] = u;
                        queue.push_back(v);
                    }
            }
            if (prev[m_t] < 0) return flow;
            double f = 1e300;
            // The path is walked back from the sink to find its smallest residual capacity. The
            // start value is only a bound above real capacities, and the path has at least two
            // arcs to replace it.
            for (int v = m_t; v != m_s; v = prev[v]) f = std::min(f, res(prev[v], v));
            for (int v = m_t; v != m_s; v = prev[v]) {
                res(prev[v], v) -= f;
                // The opposite arc gains what this one loses, so that a later path can undo the
                // flow.
                res(v, prev[v]) += f;
            }
            flow += f;
        }
    }

    // 1 for every grid node that reaches the sink in the residual graph.
    std::vector<int> reachesSink() {
        // Searches backwards from the sink, so the test is on arcs u -> w into the node taken from
        // the queue. It needs the residual network left by solve. The result is the smallest sink
        // side of all minimum cuts and is the same for every maximum flow, which allows a
        // node-by-node comparison.
        std::vector<int> reach(m_n, 0);
        reach[m_t] = 1;
        std::deque<int> queue{m_t};
        while (!queue.empty()) {
            const int w = queue.front();
            queue.pop_front();
            for (int u = 0; u < m_n; ++u)
                if (!reach[u] && res(u, w) > 0) {
                    reach[u] = 1;
                    queue.push_back(u);
                }
        }
        // Source and sink have the two highest ids, so cutting the tail leaves the grid nodes at
        // their own indices.
        reach.resize(m_n - 2);
        return reach;
    }

  private:
    double& res(int u, int v) { return m_res[u * m_n + v]; }
    int m_n, m_s, m_t;
    std::vector<double> m_res;
};

}  // namespace

TEST(MaxFlowProperty, RandomGridsMatchReferenceFlowCutAndSinkSide) {
    // The flag is static and cancels a running solve, so a value left by another test would end
    // this one early.
    ZORVSEMarker::m_exitApp = false;
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int> side(1, 12), rows(1, 9);
    for (int round = 0; round < 1000; ++round) {
        const int w = side(rng), h = rows(rng);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << w << " x " << h);
        const GridNetwork net = randomNetwork(rng, w, h, 5 + round % 4);
        ZORVSEGraph graph(w * h, 8 * w * h, w, h, 0);
        net.buildInto(graph);
        const float flow = graph.maxFlow();

        ReferenceFlow reference(net);
        const double expected = reference.solve();
        // The comparison has no tolerance, so it relies on capacities whose float sums are exact.
        ASSERT_EQ(static_cast<double>(flow), expected);

        std::vector<int> sinkSide(net.size());
        for (int i = 0; i < net.size(); ++i) sinkSide[i] = graph.getTreeofNode(i);
        // An equal cost proves that the labelling is a minimum cut. The next check is stricter:
        // where several cuts tie, it must be the one with the smallest sink side.
        ASSERT_EQ(net.cutCost(sinkSide), expected);
        ASSERT_EQ(sinkSide, reference.reachesSink());
        std::string why;
        ASSERT_TRUE(graph.checkInvariants(&why)) << why;
    }
}

// The engine reuses one graph for every cut; reset must leave nothing behind.
TEST(MaxFlowProperty, ReusedGraphAfterResetSolvesLikeAFreshOne) {
    ZORVSEMarker::m_exitApp = false;
    std::mt19937 rng(7);
    ZORVSEGraph reused(10 * 8, 8 * 10 * 8, 10, 8, 0);
    for (int round = 0; round < 40; ++round) {
        const GridNetwork net = randomNetwork(rng, 10, 8);
        // buildInto starts with reset, so anything surviving from the previous round would show as
        // a difference from the fresh graph.
        net.buildInto(reused);
        ZORVSEGraph fresh(10 * 8, 8 * 10 * 8, 10, 8, 0);
        net.buildInto(fresh);
        ASSERT_EQ(reused.maxFlow(), fresh.maxFlow());
        for (int i = 0; i < net.size(); ++i)
            ASSERT_EQ(reused.getTreeofNode(i), fresh.getTreeofNode(i)) << "node " << i;
    }
}

// A source-tree orphan beside a node that adoption frees must still grow into
// it once it is re-adopted: otherwise the freed area is never reached again
// and the sink side misses nodes that reach the sink (the flow stays maximal,
// the cut does not). Found by the random search above, then minimised.
TEST(MaxFlowProperty, OrphanBesideAFreedNodeIsActivatedSoTheCutStaysMinimal) {
    ZORVSEMarker::m_exitApp = false;
    GridNetwork net(4, 4);
    const struct {
        int node;
        float source, sink;
    } terminals[] = {{3, 3, 0},  {5, 0, 1},  {6, 0, 3}, {9, 0, 1},
                     {10, 1, 3}, {13, 1, 0}, {15, 2, 0}};
    // Nodes not listed keep zero for both terminals. Node 10 has both, 1 and 3, so one unit passes
    // straight through and 2 remain towards the sink.
    for (const auto& t : terminals) {
        net.source[t.node] = t.source;
        net.sink[t.node] = t.sink;
    }
    const struct {
        int node, slot;
        float forward, backward;
    } arcs[] = {{3, 0, 2, 0},  {5, 3, 0, 2},  {6, 0, 0, 1},  {7, 0, 1, 0},
                {7, 2, 0, 1},  {9, 3, 0, 1},  {10, 2, 0, 1}, {11, 0, 1, 0},
                {11, 1, 2, 0}, {13, 3, 1, 0}, {15, 2, 2, 0}};
    // Slots count left, upper-left, up, upper-right. The first two entries give 3 -> 2 and 2 -> 5
    // with capacity 2 each, a path from the source at node 3 to the sink arc of node 5. Unlisted
    // slots inside the grid are present with zero capacity, not absent.
    for (const auto& a : arcs) {
        net.forward[a.node][a.slot] = a.forward;
        net.backward[a.node][a.slot] = a.backward;
    }
    ZORVSEGraph graph(16, 128, 4, 4, 0);
    net.buildInto(graph);
    const float flow = graph.maxFlow();
    ReferenceFlow reference(net);
    EXPECT_EQ(static_cast<double>(flow), reference.solve());
    std::vector<int> sinkSide(net.size());
    for (int i = 0; i < net.size(); ++i) sinkSide[i] = graph.getTreeofNode(i);
    EXPECT_EQ(sinkSide, reference.reachesSink());
    EXPECT_EQ(net.cutCost(sinkSide), static_cast<double>(flow));
}

// The engine's later cuts change the residual network of the last one:
// arcs raised, terminal values moved either way (past zero too). The
// re-solve must find the changed network's own minimum cut, with the serial
// solver and with blocks.
TEST(MaxFlowProperty, ResolveAfterRaisedArcsAndMovedTerminalsCutsAsTheChangedNetwork) {
    ZORVSEMarker::m_exitApp = false;
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> side(1, 12), rows(1, 9), bigSide(20, 48), bigRows(16, 40);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int round = 0; round < 400; ++round) {
        const bool big = round >= 300;
        const int w = big ? bigSide(rng) : side(rng), h = big ? bigRows(rng) : rows(rng);
        // Zero selects the serial solver. The last 100 rounds use 2 to 4 blocks.
        const int blocks = big ? 2 + round % 3 : 0;
        // The remainder of round by 3 picks the change: 0 raises arcs only, 1 moves terminals
        // only, 2 does both.
        const bool raiseArcs = round % 3 != 1, moveTerminals = round % 3 != 0;
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << w << " x " << h << ", "
                                          << blocks << " blocks, raise " << raiseArcs
                                          << ", move " << moveTerminals);
        const GridNetwork before = randomNetwork(rng, w, h, 5 + round % 4);
        GridNetwork after = before;
        ZORVSEGraph graph(w * h, 8 * w * h, w, h, blocks);
        before.buildInto(graph);
        graph.maxFlow();

        // This comes after the first solve and before the edits, which are applied to the residual
        // network that solve left.
        graph.prepareResolve();
        for (int i = 0; i < after.size(); ++i) {
            if (moveTerminals && coin(rng) != 0) {
                after.source[i] = randomCapacity(rng) * 2;
                after.sink[i] = randomCapacity(rng) * 2;
                // Only the change of source minus sink is passed on. Going from 3 and 1 to 1 and 4
                // shifts by -3 - 2 = -5. Adding the same amount to both terminals raises every cut
                // equally, so the difference alone decides which cut is smallest.
                graph.shiftTerminal(i, (after.source[i] - after.sink[i]) -
                                           (before.source[i] - before.sink[i]));
            }
            if (!raiseArcs) continue;
            float* caps = graph.arcPairs(i);
            for (int k = 0; k < 4; ++k) {
                if (!after.present(i, k) || coin(rng) == 0) continue;
                const float raise = randomCapacity(rng);
                after.forward[i][k] += raise;
                after.backward[i][k] += raise;
                // The array holds residual values, capacity less flow, so raising one by some
                // amount equals raising the original capacity by it. Absent slots were skipped
                // above because their mark is not a capacity.
                caps[2 * k] += raise;
                caps[2 * k + 1] += raise;
            }
        }
        graph.maxFlow();

        std::vector<int> sinkSide(after.size()), expected(after.size());
        for (int i = 0; i < after.size(); ++i) sinkSide[i] = graph.getTreeofNode(i);
        if (big) {
            // Too large for the dense reference: a fresh serial solve, which
            // the test above holds to it.
            ZORVSEGraph fresh(w * h, 8 * w * h, w, h, 0);
            after.buildInto(fresh);
            fresh.maxFlow();
            for (int i = 0; i < after.size(); ++i) expected[i] = fresh.getTreeofNode(i);
        } else {
            ReferenceFlow reference(after);
            // The returned flow is not needed, but the call is: reachesSink reads the residual
            // matrix it leaves.
            reference.solve();
            expected = reference.reachesSink();
        }
        // Only the sides are compared. Terminal shifts carry differences, so the graph's flow
        // total need not equal that of the changed network built from scratch.
        ASSERT_EQ(sinkSide, expected);
        std::string why;
        ASSERT_TRUE(graph.checkInvariants(&why)) << why;
    }
}
