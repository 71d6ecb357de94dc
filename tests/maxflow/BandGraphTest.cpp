// A band graph (nodes numbered freely, neighbours from a table) cuts exactly
// as the grid graph in which the nodes it leaves out carry nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "GridNetwork.h"
#include "ZORVSEGraph.h"
#include "ZORVSEMarker.h"

namespace {

// Offsets of the eight neighbours in scan order.
constexpr int kDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// A random network in which about `excludedTenths` tenths of the nodes are
// left out: no terminal capacity, no arc in or out.
GridNetwork bandNetwork(std::mt19937& rng, int w, int h, int excludedTenths,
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
void buildBand(const GridNetwork& net, const std::vector<char>& inBand, ZORVSEGraph& band,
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
            const int nx = x + kDx[k], ny = y + kDy[k];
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

}  // namespace

TEST(BandGraph, CutsLikeTheGridWhoseOtherNodesCarryNothing) {
    ZORVSEMarker::m_exitApp = false;
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> side(1, 40), rows(1, 30);
    for (int round = 0; round < 400; ++round) {
        const int w = side(rng), h = rows(rng);
        const int excluded = round % 8;  // none to most of the nodes left out
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << w << " x " << h);
        std::vector<char> inBand;
        const GridNetwork net = bandNetwork(rng, w, h, excluded, inBand);

        ZORVSEGraph grid(w * h, 8 * w * h, w, h, 0);
        net.buildInto(grid);
        const float gridFlow = grid.maxFlow();

        std::vector<int> idOf;
        ZORVSEGraph band(w * h, ZORVSEGraph::NeighbourTable{});
        buildBand(net, inBand, band, idOf);
        const float bandFlow = band.maxFlow();

        ASSERT_EQ(bandFlow, gridFlow);
        for (int i = 0; i < net.size(); ++i) {
            if (!inBand[i]) continue;
            ASSERT_EQ(band.getTreeofNode(idOf[i]), grid.getTreeofNode(i)) << i;
        }
        std::string why;
        ASSERT_TRUE(band.checkInvariants(&why)) << why;
    }
}

TEST(BandGraph, HeadsAndAddToEdgeFollowTheTable) {
    // Two nodes side by side and one below the first, numbered 0, 1, 2.
    ZORVSEGraph band(3, ZORVSEGraph::NeighbourTable{});
    band.addNode(3);
    const int32_t none = band.sentinelNode();
    const int32_t table[3][8] = {{none, none, none, none, 1, none, 2, none},
                                 {0, none, none, none, none, none, none, 2},
                                 {none, none, 0, 1, none, none, none, none}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 8; ++k) band.neighbourTable()[8 * i + k] = table[i][k];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            band.addEdge(i, 0, 1.0f, 2.0f, table[i][k] == none);
    EXPECT_EQ(band.arcHead(8 * 1 + 0), 0);  // node 1's left arc
    EXPECT_EQ(band.arcHead(8 * 1 + 1), 1);
    EXPECT_EQ(band.arcHead(8 * 2 + 6), 1);  // node 2's upper-right arc
    band.addToEdge(0, 2, 0.5f, 0.25f);      // 0 -> 2 is the reverse value of 2's up slot
    EXPECT_FLOAT_EQ(band.m_caps[8 * 2 + 5], 2.5f);
    EXPECT_FLOAT_EQ(band.m_caps[8 * 2 + 4], 1.25f);
    band.addToEdge(0, 1, 1.0f, 1.0f);  // 0 -> 1 is the reverse value of 1's left slot
    EXPECT_FLOAT_EQ(band.m_caps[8 * 1 + 1], 3.0f);
}
