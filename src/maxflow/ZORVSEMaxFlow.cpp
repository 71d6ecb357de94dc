// Two-tree augmenting-path max-flow on the grid graph: a source tree and a
// sink tree grow from the terminals, a path is augmented where they touch, and
// the nodes that lose their parent arc are re-attached or freed. Both queues
// are FIFO; an orphan takes the valid neighbour with the fewest arcs to the
// terminal as its new parent.
#include <sys/time.h>

#include <algorithm>
#include <climits>

#include "ZORVSEGraph.h"
#include "ZORVSEMarker.h"
#include "ZORVSETimer.h"

namespace {

// Wall-clock budget of one segmentation request, counted from the start of
// the request timer (not of this solve).
constexpr double kRequestLimitMs = 10000.0;

// Reads the request timer without writing into it, so that concurrent solves
// may poll it.
class RequestClock {
  public:
    RequestClock() {
        const ZORV_Timer* timer = g_cancelTimer;
        if (timer == nullptr) return;  // no request running: no limit
        m_startMicros = micros(timer->startTime.seconds, timer->startTime.microseconds);
        if (timer->isStopped != 0) {
            const double stop = micros(timer->stopTime.seconds, timer->stopTime.microseconds);
            m_alwaysExpired = (stop - m_startMicros) * 0.001 > kRequestLimitMs;
            return;
        }
        m_running = true;
    }

    bool expired() const {
        if (!m_running) return m_alwaysExpired;
        struct timeval now;
        gettimeofday(&now, nullptr);
        return (micros(now.tv_sec, now.tv_usec) - m_startMicros) * 0.001 > kRequestLimitMs;
    }

  private:
    static double micros(double seconds, double microseconds) {
        return seconds * 1000000.0 + microseconds;
    }
    bool m_running = false;
    bool m_alwaysExpired = false;
    double m_startMicros = 0.0;
};

bool cancelled() {
    return ZORVSEMarker::m_exitApp.load(std::memory_order_relaxed);
}

// Sentinel distance of a candidate that cannot win.
constexpr int32_t kNoDistance = INT_MAX;

}  // namespace

float ZORVSEGraph::maxFlow() {
    // Graphs with two or more blocks are meant for the block-parallel solver;
    // until it exists they take the serial path, which yields the same cut.
    maxflowInit();
    return maxFlowSerialCall();
}

void ZORVSEGraph::maxflowInit() {
    m_flow += takeFolding();
    if (m_nodes == nullptr || m_caps == nullptr) return;
    sealBorders();
    for (int32_t i = 0; i < m_nodeCount; ++i) {
        nodes& n = m_nodes[i];
        if (n.trCap > 0) {
            n.tree = kSourceTree;
            n.parent = kParentTerminal;
            pushActive(i);
        } else if (n.trCap < 0) {
            n.tree = kSinkTree;
            n.parent = kParentTerminal;
            pushActive(i);
        } else {
            n.tree = kFreeTree;
            n.parent = kNoParent;
        }
    }
}

float ZORVSEGraph::maxFlowSerialCall() {
    m_flow += takeFolding();
    if (cancelled() || m_nodes == nullptr || m_caps == nullptr) return m_flow;
    const RequestClock clock;
    nodes* const N = m_nodes;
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
        const int32_t base = 8 * current;
        if (N[current].tree == kSourceTree) {
            for (int k = 0; k < 8; ++k) {
                const int32_t e = base + m_scanArc[k];
                if (!(C[e] > 0)) continue;
                const int32_t j = current + m_scanNode[k];
                nodes& nj = N[j];
                if (nj.tree == kFreeTree) {
                    nj.tree = kSourceTree;
                    nj.parent = e ^ 1;
                    pushActive(j);
                } else if (nj.tree == kSinkTree) {
                    middle = e;
                    sourceEnd = current;
                    sinkEnd = j;
                    break;
                }
            }
        } else if (N[current].tree == kSinkTree) {
            for (int k = 0; k < 8; ++k) {
                const int32_t e = base + m_scanArc[k];
                if (!(C[e ^ 1] > 0)) continue;
                const int32_t j = current + m_scanNode[k];
                nodes& nj = N[j];
                if (nj.tree == kFreeTree) {
                    nj.tree = kSinkTree;
                    nj.parent = e ^ 1;
                    pushActive(j);
                } else if (nj.tree == kSourceTree) {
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
            drainOrphans();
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
    float* const C = m_caps;

    // 1. Bottleneck: the middle arc, the sink-side arcs toward the sink, the
    //    source-side arcs toward the path, and both terminal arcs.
    float f = C[middleArc];
    int32_t v = sinkEnd;
    for (int32_t a; (a = N[v].parent) != kParentTerminal; v = arcHead(a)) f = std::min(f, C[a]);
    f = std::min(f, -N[v].trCap);
    v = sourceEnd;
    for (int32_t a; (a = N[v].parent) != kParentTerminal; v = arcHead(a)) f = std::min(f, C[a ^ 1]);
    f = std::min(f, N[v].trCap);

    // 2. Push f through the middle arc.
    C[middleArc] -= f;
    C[middleArc ^ 1] += f;

    // 3. Sink side, from the middle outward; saturated parent arcs orphan
    //    their child, a saturated terminal arc its root.
    v = sinkEnd;
    for (int32_t a; (a = N[v].parent) != kParentTerminal;) {
        const int32_t parent = arcHead(a);
        C[a] -= f;
        C[a ^ 1] += f;
        if (C[a] == 0) pushOrphan(v);
        v = parent;
    }
    N[v].trCap += f;
    if (N[v].trCap == 0) pushOrphan(v);

    // 4. Source side, the same in the other direction.
    v = sourceEnd;
    for (int32_t a; (a = N[v].parent) != kParentTerminal;) {
        const int32_t parent = arcHead(a);
        C[a ^ 1] -= f;
        C[a] += f;
        if (C[a ^ 1] == 0) pushOrphan(v);
        v = parent;
    }
    N[v].trCap -= f;
    if (N[v].trCap == 0) pushOrphan(v);

    m_flow += f;
}

void ZORVSEGraph::drainOrphans() {
    while (!cancelled()) {
        const int32_t o = popOrphan();
        if (o == kNoLink) return;
        const int32_t tree = m_nodes[o].tree;
        if (tree == kSinkTree)
            adoptSinkOrphan(o);
        else if (tree == kSourceTree)
            adoptSourceOrphan(o);
    }
}

// Number of arcs from an orphan through its neighbour j to the terminal
// (the arc orphan -> j and the terminal arc included), or kNoDistance when
// j's chain ends at another orphan or cannot beat bound.
int32_t ZORVSEGraph::distanceToTerminal(int32_t j, int32_t bound) const {
    const nodes* const N = m_nodes;
    int32_t d = 1;
    for (int32_t v = j;;) {
        const int32_t a = N[v].parent;
        if (a == kParentTerminal) return d + 1;
        if (a == kNoParent) return kNoDistance;
        ++d;
        if (d + 1 >= bound) return kNoDistance;  // cannot be strictly shorter
        v = arcHead(a);
    }
}

void ZORVSEGraph::ProcessSourceOrphans(nodes* o) {
    adoptSourceOrphan(static_cast<int32_t>(o - m_nodes));
}

void ZORVSEGraph::ProcessSinkOrphans(nodes* o) {
    adoptSinkOrphan(static_cast<int32_t>(o - m_nodes));
}

void ZORVSEGraph::adoptSourceOrphan(int32_t o) {
    nodes* const N = m_nodes;
    const float* const C = m_caps;
    const int32_t base = 8 * o;

    // 1-3. The neighbour with residual capacity toward o whose chain reaches
    //      the source in the fewest arcs; the first in scan order on a tie.
    int32_t best = -1, bestDistance = kNoDistance;
    for (int k = 0; k < 8; ++k) {
        const int32_t e = base + m_scanArc[k];
        if (!(C[e ^ 1] > 0)) continue;
        const nodes& nj = N[o + m_scanNode[k]];
        if (nj.tree != kSourceTree || nj.parent == kNoParent) continue;
        const int32_t d = distanceToTerminal(o + m_scanNode[k], bestDistance);
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    if (best >= 0) {
        N[o].parent = best;
        return;
    }

    // 5. Free o: its children become orphans, and tree neighbours that can
    //    push into it become active so that they may grow into it later.
    //    Orphan neighbours are activated too: one that is re-adopted is the
    //    only node left that can reach o, and without that the cut would miss
    //    nodes that still reach the terminal.
    N[o].tree = kFreeTree;
    for (int k = 0; k < 8; ++k) {
        const int32_t e = base + m_scanArc[k];
        if (C[e] == kAbsentCap) continue;
        const int32_t j = o + m_scanNode[k];
        const nodes& nj = N[j];
        if (nj.tree != kSourceTree) continue;
        if (C[e ^ 1] > 0) pushActive(j);
        if (nj.parent == (e ^ 1)) pushOrphan(j);
    }
}

void ZORVSEGraph::adoptSinkOrphan(int32_t o) {
    nodes* const N = m_nodes;
    const float* const C = m_caps;
    const int32_t base = 8 * o;

    int32_t best = -1, bestDistance = kNoDistance;
    for (int k = 0; k < 8; ++k) {
        const int32_t e = base + m_scanArc[k];
        if (!(C[e] > 0)) continue;
        const nodes& nj = N[o + m_scanNode[k]];
        if (nj.tree != kSinkTree || nj.parent == kNoParent) continue;
        const int32_t d = distanceToTerminal(o + m_scanNode[k], bestDistance);
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    if (best >= 0) {
        N[o].parent = best;
        return;
    }

    N[o].tree = kFreeTree;
    for (int k = 0; k < 8; ++k) {
        const int32_t e = base + m_scanArc[k];
        if (C[e] == kAbsentCap) continue;
        const int32_t j = o + m_scanNode[k];
        const nodes& nj = N[j];
        if (nj.tree != kSinkTree) continue;
        if (C[e] > 0) pushActive(j);
        if (nj.parent == (e ^ 1)) pushOrphan(j);
    }
}
