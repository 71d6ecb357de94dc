// A band graph (nodes numbered freely, neighbours from a table) cuts exactly
// as the grid graph in which the nodes it leaves out carry nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BandNetwork.h"
#include "GridNetwork.h"
#include "ZORVSEGraph.h"
#include "ZORVSEMarker.h"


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
