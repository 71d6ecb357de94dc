// Band graphs for the solver tests: a random grid network with some nodes
// left out, and the band graph over the nodes that are left, numbered in
// grid order.
#pragma once

#include <random>
#include <vector>

#include "GridNetwork.h"
#include "ZORVSEGraph.h"

// Offsets of the eight neighbours in scan order.
constexpr int kBandDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kBandDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// A random network in which about `excludedTenths` tenths of the nodes are
// left out: no terminal capacity, no arc in or out.
inline GridNetwork bandNetwork(std::mt19937& rng, int w, int h, int excludedTenths,
                               std::vector<char>& inBand) {
    GridNetwork net(w, h);
    std::uniform_int_distribution<int> coin(0, 9), value(0, 29);
    auto capacity = [&] {
        const int v = value(rng);
        return v < 10 ? 0.0f : static_cast<float>(v - 10) * 0.25f;
    };
    inBand.assign(w * h, 0);
    for (int i = 0; i < net.size(); ++i) inBand[i] = coin(rng) >= excludedTenths;
    for (int i = 0; i < net.size(); ++i) {
        if (inBand[i]) {
            net.source[i] = coin(rng) < 5 ? 0.0f : capacity() * 2;
            net.sink[i] = coin(rng) < 5 ? 0.0f : capacity() * 2;
        }
        for (int k = 0; k < 4; ++k) {
            net.forward[i][k] = capacity();
            net.backward[i][k] = capacity();
            const int j = net.neighbour(i, k);
            if (!inBand[i] || j < 0 || !inBand[j]) net.absent[i][k] = true;
        }
    }
    return net;
}

// The band's nodes in grid order, with their neighbour table.
inline void buildBand(const GridNetwork& net, const std::vector<char>& inBand, ZORVSEGraph& band,
                      std::vector<int>& idOf) {
    const int w = net.width, h = net.height;
    idOf.assign(net.size(), -1);
    int count = 0;
    for (int i = 0; i < net.size(); ++i)
        if (inBand[i]) idOf[i] = count++;
    band.reset();
    band.addNode(count);
    int32_t* table = band.neighbourTable();
    for (int i = 0; i < net.size(); ++i) {
        if (!inBand[i]) continue;
        const int x = i % w, y = i / w;
        for (int k = 0; k < 8; ++k) {
            const int nx = x + kBandDx[k], ny = y + kBandDy[k];
            const bool there = nx >= 0 && nx < w && ny >= 0 && ny < h && inBand[ny * w + nx];
            table[8 * idOf[i] + k] = there ? idOf[ny * w + nx] : band.sentinelNode();
        }
        band.addtWeights(idOf[i], net.source[i], net.sink[i]);
    }
    for (int i = 0; i < net.size(); ++i) {
        if (!inBand[i]) continue;
        for (int k = 0; k < 4; ++k)
            band.addEdge(idOf[i], 0, net.forward[i][k], net.backward[i][k], net.absent[i][k]);
    }
}
