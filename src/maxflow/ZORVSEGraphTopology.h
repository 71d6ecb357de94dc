// How the solver's steps find a node's eight neighbours and the arcs to them,
// for grid graphs and for band graphs (see ZORVSEGraph.h). Private to the
// solver's own files.
#pragma once

#include <cstdint>

#include "ZORVSEGraph.h"

// Neighbours of a grid node: fixed offsets.
struct ZORVSEGraph::GridTopology {
    const ZORVSEGraph& g;
    int32_t arc(int32_t i, int k) const { return 8 * i + g.m_scanArc[k]; }
    int32_t node(int32_t i, int k) const { return i + g.m_scanNode[k]; }
};

// Neighbours of a band-graph node: the table (see ZORVSEGraph.h).
struct ZORVSEGraph::TableTopology {
    const int32_t* table;
    int32_t arc(int32_t i, int k) const {
        return k < 4 ? 8 * i + 2 * k : 8 * table[8 * i + k] + 2 * k - 7;
    }
    int32_t node(int32_t i, int k) const { return table[8 * i + k]; }
};
