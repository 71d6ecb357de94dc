// A grid flow network described independently of ZORVSEGraph, so tests can
// build it into the graph and also solve it with a plain reference solver.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ZORVSEGraph.h"

struct GridNetwork {
    int width = 0;
    int height = 0;
    std::vector<float> source;  // capacity source -> node
    std::vector<float> sink;    // capacity node -> sink
    // Per node and backward slot k (left, upper-left, up, upper-right):
    // forward[k] node -> neighbour, backward[k] neighbour -> node.
    std::vector<std::array<float, 4>> forward, backward;
    std::vector<std::array<bool, 4>> absent;  // excluded by the builder (or outside)

    GridNetwork(int w, int h)
        : width(w),
          height(h),
          source(w * h, 0.f),
          sink(w * h, 0.f),
          forward(w * h),
          backward(w * h),
          absent(w * h) {
        for (int i = 0; i < w * h; ++i) {
            forward[i].fill(0.f);
            backward[i].fill(0.f);
            for (int k = 0; k < 4; ++k) absent[i][k] = !inside(i, k);
        }
    }
    int size() const { return width * height; }
    // Neighbour of node i in backward slot k, or -1 outside the grid.
    int neighbour(int i, int k) const {
        static const int dx[4] = {-1, -1, 0, 1};
        static const int dy[4] = {0, -1, -1, -1};
        const int x = i % width + dx[k], y = i / width + dy[k];
        if (x < 0 || x >= width || y < 0 || y >= height) return -1;
        return y * width + x;
    }
    bool inside(int i, int k) const { return neighbour(i, k) >= 0; }
    bool present(int i, int k) const { return !absent[i][k] && inside(i, k); }

    // The builders' calling order: reset, nodes, terminal weights, four
    // addEdge calls per node.
    void buildInto(ZORVSEGraph& g) const {
        g.reset();
        g.addNode(size());
        for (int i = 0; i < size(); ++i) g.addtWeights(i, source[i], sink[i]);
        for (int i = 0; i < size(); ++i)
            for (int k = 0; k < 4; ++k)
                g.addEdge(i, neighbour(i, k), forward[i][k], backward[i][k], absent[i][k]);
    }

    // Cost of a labelling (1 = sink side) in double.
    double cutCost(const std::vector<int>& sinkSide) const {
        double cost = 0;
        for (int i = 0; i < size(); ++i) {
            cost += sinkSide[i] ? source[i] : sink[i];
            for (int k = 0; k < 4; ++k) {
                if (!present(i, k)) continue;
                const int j = neighbour(i, k);
                if (!sinkSide[i] && sinkSide[j]) cost += forward[i][k];
                if (!sinkSide[j] && sinkSide[i]) cost += backward[i][k];
            }
        }
        return cost;
    }
};
