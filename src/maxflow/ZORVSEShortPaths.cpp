// Pushes along the shortest source-to-sink paths before the search. The search
// finds these paths first anyway, each with a tree growth step, an
// augmentation and the adoption of the root it empties; a sweep in node
// order finds them with a few tests per arc, on memory it reads in order.
// What it pushes is a flow of the same network, so the search then finds
// the same maximum flow value and the same minimum cut.
#include <algorithm>
#include <cstdint>

#include "ZORVSEGraph.h"
#include "ZORVSEGraphTopology.h"

void ZORVSEGraph::pushShortPaths() {
    if (m_nodes == nullptr || m_caps == nullptr) return;
    auto everyNode = [this](auto&& visit) {
        for (int32_t i = 0; i < m_nodeCount; ++i) visit(i);
    };
    if (m_neighbours != nullptr)
        pushShortPaths(TableTopology{m_neighbours}, everyNode);
    else
        pushShortPaths(GridTopology{*this}, everyNode);
}

void ZORVSEGraph::pushBlockShortPaths() {
    if (m_nodes == nullptr || m_caps == nullptr) return;
    auto blockNodes = [this](auto&& visit) { forEachBlockNode(visit); };
    if (m_neighbours != nullptr)
        pushShortPaths(TableTopology{m_neighbours}, blockNodes);
    else
        pushShortPaths(GridTopology{*this}, blockNodes);
}

template <class Topology, class Nodes>
void ZORVSEGraph::pushShortPaths(const Topology& topology, const Nodes& eachNode) {
    nodes* const N = m_nodes;
    float* const C = m_caps;
    float pushed = 0.0f;
    // 1. Every path source -> i -> j -> sink, in id order and i's arcs in scan
    //    order. A node's terminal value only moves toward 0, so none is left
    //    after the sweep. Each push saturates the least of its three values,
    //    which becomes exactly 0; a node whose terminal value does is listed
    //    (in the orphan queue) for step 2.
    eachNode([&](int32_t i) {
        float t = N[i].trCap;
        if (!(t > 0)) return;
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const int32_t e = topology.arc(i, k);
            const float c = C[e];
            if (!(c > 0)) continue;
            const int32_t j = topology.node(i, k);
            const float d = N[j].trCap;
            if (!(d < 0)) continue;
            const float f = std::min(std::min(t, -d), c);
            C[e] = c - f;
            C[e ^ 1] += f;
            N[j].trCap = d + f;
            if (d + f == 0) pushOrphan(j);
            t -= f;
            pushed += f;
            if (t == 0) {
                pushOrphan(i);
                break;
            }
        }
        N[i].trCap = t;
    });
    // 2. The paths source -> i -> m -> j -> sink through the listed nodes m,
    //    each source neighbour's arcs to the sink neighbours in scan order.
    //    A node whose terminal value runs out here is listed too. (Through a
    //    node m that still has terminal value there is no such path: its
    //    own value would have gone to j in step 1.)
    for (int32_t m = popOrphan(); m != kNoLink; m = popOrphan()) {
        int32_t in[8], out[8], from[8], to[8];
        int sources = 0, sinks = 0;
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const int32_t e = topology.arc(m, k);
            const float c = C[e];
            if (c == kAbsentCap) continue;
            const int32_t j = topology.node(m, k);
            const float d = N[j].trCap;
            if (d > 0 && C[e ^ 1] > 0) {
                in[sources] = e ^ 1;
                from[sources++] = j;
            } else if (d < 0 && c > 0) {
                out[sinks] = e;
                to[sinks++] = j;
            }
        }
        for (int a = 0; a < sources; ++a) {
            for (int b = 0; b < sinks; ++b) {
                const float t = N[from[a]].trCap, d = N[to[b]].trCap;
                const float cin = C[in[a]], cout = C[out[b]];
                if (!(t > 0 && d < 0 && cin > 0 && cout > 0)) continue;
                const float f = std::min(std::min(t, -d), std::min(cin, cout));
                C[in[a]] = cin - f;
                C[in[a] ^ 1] += f;
                C[out[b]] = cout - f;
                C[out[b] ^ 1] += f;
                N[from[a]].trCap = t - f;
                N[to[b]].trCap = d + f;
                if (t - f == 0) pushOrphan(from[a]);
                if (d + f == 0) pushOrphan(to[b]);
                pushed += f;
            }
        }
    }
    m_flow += pushed;
}
