// The parent map on small pictures whose answer is known.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "LivewireFixtures.h"
#include "ZORVSEPool.h"
#include "ZORVSE_Livewire.h"

namespace {

// Parent map and costs from the six-argument form.
struct Map {
    // Indexed row by row, r * width + c, and holding the parent's index in the same numbering. The
    // seed is its own parent and an unreached pixel has -1.
    std::vector<int32_t> parent;
    // Same indexing as parent; an unreached pixel has DBL_MAX.
    std::vector<double> cost;
};

// a weighs step length against colour difference: 1.0 counts length only, 0.0 colour only. The
// braces run the search first, so costs is filled before the loop copies it out.
Map search(IplImage* image, IplImage* labels, int row, int column, double a) {
    Image costs = Image::costs(image->width, image->height);
    Map m{find_parent_info(image, labels, row, column, a, costs.get()), {}};
    for (int r = 0; r < image->height; ++r)
        for (int c = 0; c < image->width; ++c) m.cost.push_back(costs.at(r, c));
    return m;
}

}  // namespace

TEST(ParentMap, SinglePixelIsItsOwnParentAtCostZero) {
    Image img = Image::colour(1, 1);
    const Map m = search(img.get(), nullptr, 0, 0, 0.5);
    EXPECT_EQ(m.parent, std::vector<int32_t>{0});
    EXPECT_EQ(m.cost, std::vector<double>{0.0});
    EXPECT_EQ(find_parent_info(img.get(), nullptr, 0, 0, 0.5), std::vector<int32_t>{0});
}

// With one colour and a = 1.0 a straight step costs 1 and a diagonal one sqrt(2). The cheapest
// route takes min(r, c) diagonals and goes straight for the rest, so pixel (1, 2) costs sqrt(2) +
// 1.
TEST(ParentMap, UniformPictureWithStepCostsGivesEightConnectedDistance) {
    Image img = Image::colour(3, 3);
    img.fill(90, 90, 90);
    const Map m = search(img.get(), nullptr, 0, 0, 1.0);
    EXPECT_EQ(m.parent[0], 0);
    // The far corner, index 8, is reached through the centre, index 4: two diagonals cost 2.83,
    // while one diagonal and two straight steps cost 3.41.
    EXPECT_EQ(m.parent[2 * 3 + 2], 4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(m.cost[r * 3 + c], std::sqrt(2.0) * std::min(r, c) + std::abs(r - c))
                << r << "," << c;
}

// Every step costs 0 here, so all routes tie. The eight pixels around the seed must still name the
// seed, although a detour through one another costs the same.
TEST(ParentMap, ColourOnlyCostOnUniformPictureIsZeroAndTheSeedAdoptsItsNeighbours) {
    Image img = Image::colour(5, 5);
    img.fill(7, 8, 9);
    const Map m = search(img.get(), nullptr, 2, 2, 0.0);
    for (double cost : m.cost) EXPECT_EQ(cost, 0.0);
    const int seed = 2 * 5 + 2;
    EXPECT_EQ(m.parent[seed], seed);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) EXPECT_EQ(m.parent[seed + dr * 5 + dc], seed);
}

TEST(ParentMap, ForegroundBackgroundBoundaryBlocksEveryCrossing) {
    const int W = 6, H = 4;
    Image img = Image::colour(W, H);
    Image labels = Image::grey(W, H);
    // Columns 0 to 2 get label 2 and columns 3 to 5 label 1, so the diagonal steps between columns
    // 2 and 3 are blocked as well as the straight ones.
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) labels.set(r, c, c < W / 2 ? 2 : 1);
    const Map m = search(img.get(), labels.get(), 1, 1, 0.5);
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const int id = r * W + c;
            if (c < W / 2) {
                EXPECT_NE(m.parent[id], -1) << r << "," << c;
                EXPECT_LT(m.cost[id], DBL_MAX);
            } else {
                EXPECT_EQ(m.parent[id], -1) << r << "," << c;
                EXPECT_EQ(m.cost[id], DBL_MAX);
            }
        }
}

TEST(ParentMap, UnconstrainedColumnConnectsForegroundAndBackground) {
    const int W = 5, H = 3;
    Image img = Image::colour(W, H);
    Image labels = Image::grey(W, H);
    // 2 2 0 1 1 in every row, seeded on the foreground side.
    const int codes[W] = {2, 2, 0, 1, 1};
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) labels.set(r, c, codes[c]);
    const Map m = search(img.get(), labels.get(), 1, 0, 1.0);
    for (int id = 0; id < W * H; ++id) EXPECT_NE(m.parent[id], -1) << id;
    // Paths into the background pass through column 2; direct 1 -> 3 steps do not exist.
    for (int r = 0; r < H; ++r) EXPECT_EQ(m.parent[r * W + 3] % W, 2);
}

TEST(ParentMap, LabelCodesThreeAndFourBlockLikeOneAndTwoOthersNever) {
    struct Case {
        int left, right;
        bool blocked;
    };
    // 1 and 3 act as one side, 2 and 4 as the other, and a step is blocked only between opposite
    // sides. 0, 5 and 255 belong to neither side and block nothing.
    const Case cases[] = {{1, 2, true},  {2, 1, true},  {3, 4, true},   {4, 3, true},
                          {1, 4, true},  {2, 3, true},  {1, 3, false},  {2, 4, false},
                          {0, 1, false}, {5, 2, false}, {255, 1, false}};
    for (const Case& k : cases) {
        // Two pixels have a single edge between them, so the second one's parent is 0 if the edge
        // is open and -1 if it is blocked; no detour can hide the result.
        Image img = Image::colour(2, 1);
        Image labels = Image::grey(2, 1);
        labels.set(0, 0, k.left);
        labels.set(0, 1, k.right);
        const auto parents = find_parent_info(img.get(), labels.get(), 0, 0, 0.5);
        EXPECT_EQ(parents[1], k.blocked ? -1 : 0) << k.left << " | " << k.right;
    }
}

TEST(ParentMap, BothFormsAndAnyThreadCountGiveTheSameMap) {
    std::mt19937 rng(11);
    Image img = randomColour(321, 37, 3, rng);
    Image labels = randomLabels(321, 37, rng);
    const auto five = find_parent_info(img.get(), labels.get(), 20, 300, 0.4);
    const Map six = search(img.get(), labels.get(), 20, 300, 0.4);
    EXPECT_EQ(five, six.parent);

    // Kept so that the thread limit can be put back for later tests. The loop uses EXPECT, which
    // does not leave the test on a mismatch, so the restoring call is still reached.
    const int threads = maxThreads();
    for (int t : {1, 2, 5}) {
        setMaxThreads(t);
        EXPECT_EQ(find_parent_info(img.get(), labels.get(), 20, 300, 0.4), five) << t;
    }
    setMaxThreads(threads);
}

TEST(ParentMap, CostImageOfOtherDepthsGetsConvertedCosts) {
    Image img = Image::colour(4, 3);
    img.fill(10, 20, 30);
    Image cost32(4, 3, IPL_DEPTH_32F, 1);
    Image cost8x3(5, 4, IPL_DEPTH_8U, 3);  // larger than the picture
    const auto parents = find_parent_info(img.get(), nullptr, 1, 1, 1.0, cost32.get());
    EXPECT_EQ(find_parent_info(img.get(), nullptr, 1, 1, 1.0, cost8x3.get()), parents);
    const Map exact = search(img.get(), nullptr, 1, 1, 1.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // The expected value goes through float too, since a cost such as sqrt(2) loses digits
            // there and would not equal the double.
            EXPECT_EQ(cost32.at(r, c), double(float(exact.cost[r * 4 + c])));
            const CvScalar px = cvGet2D(cost8x3.get(), r, c);
            // Whole numbers are stored, so the largest cost, 1 + sqrt(2) = 2.41 at pixel (0, 3),
            // becomes 2. The cost goes into the first channel and the other two are zero.
            EXPECT_EQ(px.val[0], std::round(exact.cost[r * 4 + c]));
            EXPECT_EQ(px.val[1], 0.0);
            EXPECT_EQ(px.val[2], 0.0);
        }
}

TEST(FindWeight, MixesStepLengthAndColourDifference) {
    Image img = Image::colour(3, 2);
    img.set(0, 0, 10, 20, 30);
    img.set(0, 1, 13, 24, 30);  // channel differences 3, 4, 0: C2 = 25
    img.set(1, 1, 255, 0, 0);
    struct Case {
        int r1, c1, r2, c2;
        double a, expected;
    };
    // The weight is sqrt(a * d2 + (1 - a) * C2 / 3), with d2 the squared distance and C2 the
    // summed squared channel differences. For the 0.5 case with C2 = 25 that is sqrt(0.5 + 4.17) =
    // 2.16. Pixel (1, 2) is never given a colour, which does not matter because its case uses a =
    // 1.0.
    const Case cases[] = {
        {0, 0, 0, 1, 1.0, 1.0},
        {0, 0, 1, 1, 1.0, std::sqrt(2.0)},
        {0, 0, 0, 1, 0.0, std::sqrt(25.0 / 3.0)},
        {0, 0, 0, 1, 0.5, std::sqrt(0.5 + 0.5 * (1.0 / 3.0) * 25.0)},
        {0, 0, 0, 0, 0.5, 0.0},
        {0, 0, 1, 2, 1.0, std::sqrt(5.0)},  // not neighbours: squared distance 5
        {1, 1, 0, 0, 0.0, std::sqrt((245.0 * 245 + 20 * 20 + 30 * 30) / 3.0)},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(find_weight(img.get(), k.r1, k.c1, k.r2, k.c2, k.a), k.expected)
            << k.r1 << "," << k.c1 << " -> " << k.r2 << "," << k.c2 << " a=" << k.a;
}
