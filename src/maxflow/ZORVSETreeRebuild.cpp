// Search trees rebuilt as breadth-first trees between two solves of a region.
//
// A solve leaves trees whose chains wind through the region: after many
// augmentations and adoptions a node's chain to its terminal is often far
// longer than its shortest residual path. Every path the next solve finds
// runs along those chains, so the block-parallel solver shortens a region's
// trees before it is merged again (see ParallelGC.h). Only parents change:
// every tree node keeps its tree, the queues stay as they are, and the cut is
// the same.
#include <new>

#include "ZORVSEGraph.h"
#include "ZORVSEGraphTopology.h"

int64_t ZORVSEGraph::shortenTrees(ZORVSEGraph* const* blocks, int count) {
    if (m_nodes == nullptr || m_caps == nullptr) return 0;
    if (m_neighbours != nullptr) return shortenTrees(TableTopology{m_neighbours}, blocks, count);
    return shortenTrees(GridTopology{*this}, blocks, count);
}

template <class Topology>
int64_t ZORVSEGraph::shortenTrees(const Topology& topology, ZORVSEGraph* const* blocks, int count) {
    treeParent* const P = m_parent;
    const int16_t* const T = m_tree;
    const float* const C = m_caps;
    int64_t size = 0;
    for (int b = 0; b < count; ++b) blocks[b]->forEachBlockNode([&](int32_t) { ++size; });
    int32_t* queue = new (std::nothrow) int32_t[static_cast<size_t>(size)];
    if (queue == nullptr) return 0;  // the trees stay as they were, still valid

    // 1. The roots, in id order block by block; every other tree node loses
    //    its parent until the search reaches it.
    int64_t tail = 0, treeNodes = 0;
    for (int b = 0; b < count; ++b)
        blocks[b]->forEachBlockNode([&](int32_t i) {
            if (T[i] != kSourceTree && T[i] != kSinkTree) return;
            ++treeNodes;
            if (P[i].arc == kParentTerminal)
                queue[tail++] = i;
            else
                P[i].arc = kNoParent;
        });
    // 2. Breadth first over residual arcs within each tree: a source-tree
    //    node's parent can push into it, a sink-tree node can push into its
    //    parent (the conditions under which the solver grows its trees). The
    //    arcs that leave the region are absent.
    for (int64_t head = 0; head < tail; ++head) {
        const int32_t u = queue[head];
        const int16_t t = T[u];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const int32_t e = topology.arc(u, k);
            if (!(C[t == kSourceTree ? e : e ^ 1] > 0)) continue;
            const int32_t j = topology.node(u, k);
            if (T[j] != t || P[j].arc != kNoParent) continue;
            P[j] = {e ^ 1, u};
            queue[tail++] = j;
        }
    }
    delete[] queue;
    // Every tree node's old chain is a residual path to a root within its
    // tree, so the search reaches them all.
    return treeNodes - tail;
}
