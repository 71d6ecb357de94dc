// Two-tree augmenting-path max-flow on the grid graph: a source tree and a
// sink tree grow from the terminals, a path is augmented where they touch, and
// the nodes that lose their parent arc are re-attached or freed. Both queues
// are FIFO; an orphan takes the valid neighbour with the fewest arcs to the
// terminal as its new parent.
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "ParallelGC.h"
#include "ZORVSEGraph.h"
#include "ZORVSEGraphTopology.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"
#include "ZORVSETimer.h"

namespace {

// Wall-clock budget of one segmentation request, counted from the start of
// the request timer (not of this solve).
constexpr double kRequestLimitMs = 10000.0;

// The request limit as a deadline on a cheap monotonic clock, so that the
// check after every iteration costs a few nanoseconds. The request timer is
// read once, without writing into it, so that concurrent solves may poll it.
// The coarse clock lags by at most a tick: the limit is never hit early.
class RequestClock {
  public:
    RequestClock() {
        const ZORV_Timer* timer = g_cancelTimer;
        if (timer == nullptr) return;  // no request running: no limit
        const double start = micros(timer->startTime.seconds, timer->startTime.microseconds);
        if (timer->isStopped != 0) {
            const double stop = micros(timer->stopTime.seconds, timer->stopTime.microseconds);
            m_alwaysExpired = (stop - start) * 0.001 > kRequestLimitMs;
            return;
        }
        struct timeval now;
        gettimeofday(&now, nullptr);
        const double elapsedMs = (micros(now.tv_sec, now.tv_usec) - start) * 0.001;
        m_deadlineMs = monotonicMs() + (kRequestLimitMs - elapsedMs);
        m_running = true;
    }

    bool expired() const {
        if (!m_running) return m_alwaysExpired;
        return monotonicMs() > m_deadlineMs;
    }

  private:
    static double micros(double seconds, double microseconds) {
        return seconds * 1000000.0 + microseconds;
    }
    static double monotonicMs() {
        struct timespec t;
#ifdef CLOCK_MONOTONIC_COARSE
        clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
#else
        clock_gettime(CLOCK_MONOTONIC, &t);
#endif
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    bool m_running = false;
    bool m_alwaysExpired = false;
    double m_deadlineMs = 0.0;
};

bool cancelled() {
    return ZORVSEMarker::m_exitApp.load(std::memory_order_relaxed);
}

// The valid neighbours of an orphan, in scan order, and the search for the
// one whose chain reaches the terminal in the fewest arcs (the first in scan
// order on a tie). The chains are followed in step, one parent per candidate
// and round, so that their loads overlap; the first candidate whose chain
// ends at the terminal in a round is the nearest, and a chain that ends at
// an orphan drops out. Each chain is followed no further than the winner's.
class AdoptionCandidates {
  public:
    // A neighbour that is not a root, with its parent.
    void add(int32_t arc, int32_t node, int32_t parent) {
        m_arc[m_count] = arc;
        m_node[m_count] = node;
        m_at[m_count] = parent;
        ++m_count;
    }
    bool empty() const { return m_count == 0; }
    // Index of the nearest candidate, or -1 when every chain ends at an orphan.
    int nearest(const treeParent* parents) {
        int alive = m_count;
        int32_t index[8];
        for (int c = 0; c < alive; ++c) index[c] = c;
        while (alive > 0) {
            int kept = 0;
            for (int c = 0; c < alive; ++c) {
                const treeParent& p = parents[m_at[c]];
                if (p.arc == kParentTerminal) return index[c];
                if (p.arc == kNoParent) continue;
                m_at[kept] = p.node;
                index[kept] = index[c];
                ++kept;
            }
            alive = kept;
        }
        return -1;
    }
    int32_t arc(int c) const { return m_arc[c]; }
    int32_t node(int c) const { return m_node[c]; }

  private:
    int32_t m_arc[8];
    int32_t m_node[8];
    int32_t m_at[8];  // the node each live chain has reached
    int m_count = 0;
};

// The first nodes of one side of an augmenting path, in path order, so that
// pushing the flow reads them from here instead of following the parent
// links a second time. A longer side is followed from its last kept node.
class PathRecord {
  public:
    void keep(int32_t node) {
        if (m_count < kKept) m_nodes[m_count] = node;
        ++m_count;
    }
    // Nodes of the side (the root excluded).
    int32_t count() const { return m_count; }
    // visit(child, parentArc) for each node of the side, in path order. A
    // visit may orphan its child (that changes only the arc field of its
    // parent record, so the walk can go on from the node field).
    template <class Visit>
    void visit(const treeParent* parents, Visit&& visitNode) const {
        const int32_t kept = std::min(m_count, kKept);
        for (int32_t k = 0; k < kept; ++k) {
            const int32_t child = m_nodes[k];
            visitNode(child, parents[child].arc);
        }
        if (m_count <= kKept) return;
        int32_t v = parents[m_nodes[kept - 1]].node;
        for (int32_t k = kept; k < m_count; ++k) {
            const int32_t next = parents[v].node;
            visitNode(v, parents[v].arc);
            v = next;
        }
    }

  private:
    static constexpr int32_t kKept = 1024;
    int32_t m_nodes[kKept];
    int32_t m_count = 0;
};

}  // namespace

float ZORVSEGraph::maxFlow() {
    const int blocks = ParallelGC::usableBlocks(*this, m_numBlocks);
    if (blocks >= 2) {
        std::unique_ptr<ParallelGC> parallel;
        try {
            parallel.reset(new ParallelGC(this, blocks));
        } catch (const std::bad_alloc&) {
            ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                          "maxFlow: no memory for %d blocks, solving serially", blocks);
        }
        if (parallel) return parallel->maxFlow();
    }
    startSearch(true);
    return maxFlowSerialCall();
}

void ZORVSEGraph::prepareBlocks() {
    m_flow += takeFolding();
    if (m_neighbours == nullptr) sealBorders();
}

void ZORVSEGraph::InitBlock() {
    m_flow = 0.0f;
    m_activeFirst = m_activeLast = kNoLink;
    m_orphanFirst = m_orphanLast = kNoLink;
    // As in the serial solve: a request that is over already gets no more
    // than its first step.
    if (!cancelled() && !RequestClock().expired()) pushBlockShortPaths();
    forEachBlockNode([this](int32_t i) {
        nodes& n = m_nodes[i];
        n.nextActive = kNoLink;
        n.nextOrphan = kNoLink;
        m_parent[i].arc = kNoParent;
        if (n.trCap > 0) {
            m_tree[i] = kSourceTree;
            m_parent[i].arc = kParentTerminal;
            pushActive(i);
        } else if (n.trCap < 0) {
            m_tree[i] = kSinkTree;
            m_parent[i].arc = kParentTerminal;
            pushActive(i);
        } else {
            m_tree[i] = kFreeTree;
        }
    });
}

void ZORVSEGraph::maxflowInit() { startSearch(false); }

void ZORVSEGraph::startSearch(bool shortPathsFirst) {
    m_flow += takeFolding();
    if (m_nodes == nullptr || m_caps == nullptr) return;
    sealBorders();
    // A request that is over already gets no more than its first step.
    if (shortPathsFirst && !cancelled() && !RequestClock().expired()) pushShortPaths();
    initTrees();
}

void ZORVSEGraph::initTrees() {
    for (int32_t i = 0; i < m_nodeCount; ++i) {
        const float trCap = m_nodes[i].trCap;
        if (trCap > 0) {
            m_tree[i] = kSourceTree;
            m_parent[i].arc = kParentTerminal;
            pushActive(i);
        } else if (trCap < 0) {
            m_tree[i] = kSinkTree;
            m_parent[i].arc = kParentTerminal;
            pushActive(i);
        } else {
            m_tree[i] = kFreeTree;
            m_parent[i].arc = kNoParent;
        }
    }
}

float ZORVSEGraph::maxFlowSerialCall() {
    m_flow += takeFolding();
    if (cancelled() || m_nodes == nullptr || m_caps == nullptr) return m_flow;
    if (m_neighbours != nullptr) return solve(TableTopology{m_neighbours});
    return solve(GridTopology{*this});
}

template <class Topology>
float ZORVSEGraph::solve(const Topology& topology) {
    const RequestClock clock;
    nodes* const N = m_nodes;
    treeParent* const P = m_parent;
    int16_t* const T = m_tree;
    const float* const C = m_caps;
    int32_t current = kNoLink;
    for (;;) {
        if (current == kNoLink) {
            current = popActive();
            if (current == kNoLink) return m_flow;  // no active node: the flow is maximal
        }
        N[current].nextActive = kNoLink;

        // Grow the current node's tree into free neighbours until an arc
        // reaches the other tree.
        int32_t middle = -1, sourceEnd = 0, sinkEnd = 0;
        if (T[current] == kSourceTree) {
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                const int32_t e = topology.arc(current, k);
                if (!(C[e] > 0)) continue;
                const int32_t j = topology.node(current, k);
                const int16_t tj = T[j];
                if (tj == kFreeTree) {
                    T[j] = kSourceTree;
                    P[j] = {e ^ 1, current};
                    pushActive(j);
                } else if (tj == kSinkTree) {
                    middle = e;
                    sourceEnd = current;
                    sinkEnd = j;
                    break;
                }
            }
        } else if (T[current] == kSinkTree) {
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                const int32_t e = topology.arc(current, k);
                if (!(C[e ^ 1] > 0)) continue;
                const int32_t j = topology.node(current, k);
                const int16_t tj = T[j];
                if (tj == kFreeTree) {
                    T[j] = kSinkTree;
                    P[j] = {e ^ 1, current};
                    pushActive(j);
                } else if (tj == kSourceTree) {
                    middle = e ^ 1;
                    sourceEnd = j;
                    sinkEnd = current;
                    break;
                }
            }
        }

        if (middle < 0) {
            current = kNoLink;
        } else {
            // The current node stays current (and unqueueable) so that its
            // arcs are scanned again after the adoption.
            N[current].nextActive = current;
            augment(middle, sourceEnd, sinkEnd);
            drainOrphans(topology);
        }

        if (cancelled() || clock.expired()) {
            ZORVSEMarker::m_exitApp.store(true);
            return m_flow;
        }
    }
}

void ZORVSEGraph::AugmentPath(int middleArc) {
    augment(middleArc, arcHead(middleArc ^ 1), arcHead(middleArc));
}

void ZORVSEGraph::augment(int32_t middleArc, int32_t sourceEnd, int32_t sinkEnd) {
    nodes* const N = m_nodes;
    const treeParent* const P = m_parent;
    float* const C = m_caps;

    // 1. Bottleneck: the middle arc, the sink-side arcs toward the sink, the
    //    source-side arcs toward the path, and both terminal arcs. The two
    //    sides are followed in step, so that their loads overlap, and their
    //    first nodes are kept, so that the pushes need not follow the parent
    //    links again (beyond them they do).
    PathRecord sinkSide, sourceSide;
    float f = C[middleArc];
    int32_t sinkRoot = sinkEnd, sourceRoot = sourceEnd;
    int32_t sinkArc = P[sinkRoot].arc, sourceArc = P[sourceRoot].arc;
    while (sinkArc != kParentTerminal && sourceArc != kParentTerminal) {
        f = std::min(f, std::min(C[sinkArc], C[sourceArc ^ 1]));
        sinkSide.keep(sinkRoot);
        sourceSide.keep(sourceRoot);
        sinkRoot = P[sinkRoot].node;
        sourceRoot = P[sourceRoot].node;
        sinkArc = P[sinkRoot].arc;
        sourceArc = P[sourceRoot].arc;
    }
    for (; sinkArc != kParentTerminal; sinkArc = P[sinkRoot].arc) {
        f = std::min(f, C[sinkArc]);
        sinkSide.keep(sinkRoot);
        sinkRoot = P[sinkRoot].node;
    }
    for (; sourceArc != kParentTerminal; sourceArc = P[sourceRoot].arc) {
        f = std::min(f, C[sourceArc ^ 1]);
        sourceSide.keep(sourceRoot);
        sourceRoot = P[sourceRoot].node;
    }
    f = std::min(f, std::min(-N[sinkRoot].trCap, N[sourceRoot].trCap));

    // 2. Push f through the middle arc.
    C[middleArc] -= f;
    C[middleArc ^ 1] += f;

    // 3. Sink side, from the middle outward; saturated parent arcs orphan
    //    their child, a saturated terminal arc its root.
    auto pushToSink = [&](int32_t child, int32_t a) {
        C[a] -= f;
        C[a ^ 1] += f;
        if (C[a] == 0) pushOrphan(child);
    };
    sinkSide.visit(P, pushToSink);
    N[sinkRoot].trCap += f;
    if (N[sinkRoot].trCap == 0) pushOrphan(sinkRoot);

    // 4. Source side, the same in the other direction.
    auto pushFromSource = [&](int32_t child, int32_t a) {
        C[a ^ 1] -= f;
        C[a] += f;
        if (C[a ^ 1] == 0) pushOrphan(child);
    };
    sourceSide.visit(P, pushFromSource);
    N[sourceRoot].trCap -= f;
    if (N[sourceRoot].trCap == 0) pushOrphan(sourceRoot);

    m_flow += f;
    m_pathSteps += sinkSide.count() + sourceSide.count();
}

template <class Topology>
void ZORVSEGraph::drainOrphans(const Topology& topology) {
    while (!cancelled()) {
        const int32_t o = popOrphan();
        if (o == kNoLink) return;
        const int32_t tree = m_tree[o];
        if (tree == kSinkTree)
            adoptSinkOrphan(topology, o);
        else if (tree == kSourceTree)
            adoptSourceOrphan(topology, o);
    }
}

void ZORVSEGraph::ProcessSourceOrphans(nodes* o) {
    adoptSourceOrphan(static_cast<int32_t>(o - m_nodes));
}

void ZORVSEGraph::ProcessSinkOrphans(nodes* o) {
    adoptSinkOrphan(static_cast<int32_t>(o - m_nodes));
}

void ZORVSEGraph::adoptSourceOrphan(int32_t o) {
    if (m_neighbours != nullptr)
        adoptSourceOrphan(TableTopology{m_neighbours}, o);
    else
        adoptSourceOrphan(GridTopology{*this}, o);
}

void ZORVSEGraph::adoptSinkOrphan(int32_t o) {
    if (m_neighbours != nullptr)
        adoptSinkOrphan(TableTopology{m_neighbours}, o);
    else
        adoptSinkOrphan(GridTopology{*this}, o);
}

template <class Topology>
void ZORVSEGraph::adoptSourceOrphan(const Topology& topology, int32_t o) {
    treeParent* const P = m_parent;
    int16_t* const T = m_tree;
    const float* const C = m_caps;

    // 1-3. The neighbour with residual capacity toward o whose chain reaches
    //      the source in the fewest arcs; the first in scan order on a tie.
    AdoptionCandidates candidates;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const int32_t e = topology.arc(o, k);
        if (!(C[e ^ 1] > 0)) continue;
        const int32_t j = topology.node(o, k);
        if (T[j] != kSourceTree) continue;
        const int32_t a = P[j].arc;
        if (a == kNoParent) continue;
        if (a == kParentTerminal) {  // a root: nothing can be nearer
            P[o] = {e, j};
            return;
        }
        candidates.add(e, j, P[j].node);
    }
    if (!candidates.empty()) {
        const int c = candidates.nearest(P);
        if (c >= 0) {
            P[o] = {candidates.arc(c), candidates.node(c)};
            return;
        }
    }

    // 5. Free o: its children become orphans, and tree neighbours that can
    //    push into it become active so that they may grow into it later.
    //    Orphan neighbours are activated too: one that is re-adopted is the
    //    only node left that can reach o, and without that the cut would miss
    //    nodes that still reach the terminal.
    T[o] = kFreeTree;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const int32_t e = topology.arc(o, k);
        if (C[e] == kAbsentCap) continue;
        const int32_t j = topology.node(o, k);
        if (T[j] != kSourceTree) continue;
        if (C[e ^ 1] > 0) pushActive(j);
        if (P[j].arc == (e ^ 1)) pushOrphan(j);
    }
}

template <class Topology>
void ZORVSEGraph::adoptSinkOrphan(const Topology& topology, int32_t o) {
    treeParent* const P = m_parent;
    int16_t* const T = m_tree;
    const float* const C = m_caps;

    AdoptionCandidates candidates;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const int32_t e = topology.arc(o, k);
        if (!(C[e] > 0)) continue;
        const int32_t j = topology.node(o, k);
        if (T[j] != kSinkTree) continue;
        const int32_t a = P[j].arc;
        if (a == kNoParent) continue;
        if (a == kParentTerminal) {  // a root: nothing can be nearer
            P[o] = {e, j};
            return;
        }
        candidates.add(e, j, P[j].node);
    }
    if (!candidates.empty()) {
        const int c = candidates.nearest(P);
        if (c >= 0) {
            P[o] = {candidates.arc(c), candidates.node(c)};
            return;
        }
    }

    T[o] = kFreeTree;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const int32_t e = topology.arc(o, k);
        if (C[e] == kAbsentCap) continue;
        const int32_t j = topology.node(o, k);
        if (T[j] != kSinkTree) continue;
        if (C[e] > 0) pushActive(j);
        if (P[j].arc == (e ^ 1)) pushOrphan(j);
    }
}
