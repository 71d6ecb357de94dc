// The parent map on random pictures: identical to the step-by-step
// reference, and a shortest-path tree.
#include <gtest/gtest.h>

#include <cfloat>
#include <queue>
#include <random>

#include "LivewireFixtures.h"
#include "ZORVSE_Livewire.h"

namespace {

// Compares find_parent_info with a reference search on random and photograph-like pictures, giving
// both the same image, labels, seed and weight and asking for exactly equal parents and costs. The
// first test goes further: it floods out from the seed by itself to learn which pixels can be
// reached, then uses find_weight to check each pixel's cost against its parent and its neighbours.
// The second test relies on the comparison alone, but runs both forms of the search. Pixels are
// numbered row by row, r * W + c, throughout.
struct Case {
    int width, height, levels;
    double a;
    bool labelled;
};

// The OR is 3 when one side is 1 and the other 2, in either order, while 1 | 1 and 2 | 0 stay
// below it. labels is null in unlabelled cases and is handed on as it is.
bool blocked(IplImage* labels, int r1, int c1, int r2, int c2) {
    const int p = reference::side(labels, r1, c1), q = reference::side(labels, r2, c2);
    return (p | q) == 3;
}

}  // namespace

TEST(ParentMapProperty, MatchesReferenceAndIsAShortestPathTree) {
    // Few colour levels make ties common, so the tie-breaking is exercised.
    const Case cases[] = {{7, 5, 2, 0.5, false}, {9, 9, 3, 0.0, false},    {9, 9, 3, 1.0, true},
                          {1, 6, 4, 0.3, true},  {6, 1, 4, 0.7, false},    {13, 11, 2, 0.5, true},
                          {17, 3, 1, 0.5, true}, {10, 12, 256, 0.2, false}};
    // One generator runs through all cases and trials, so adding or moving a case changes the
    // pictures of those after it.
    std::mt19937 rng(2024);
    for (const Case& k : cases)
        for (int trial = 0; trial < 6; ++trial) {
            const int W = k.width, H = k.height;
            Image img = randomColour(W, H, k.levels, rng);
            // Drawn in unlabelled cases too, so switching the flag of a case does not shift the
            // random numbers that follow.
            Image labelImage = randomLabels(W, H, rng);
            IplImage* labels = k.labelled ? labelImage.get() : nullptr;
            const int row = int(rng() % H), column = int(rng() % W);
            SCOPED_TRACE(testing::Message() << W << "x" << H << " a=" << k.a << " trial " << trial
                                            << " seed " << row << "," << column);

            Image costs = Image::costs(W, H);
            const auto parent = find_parent_info(img.get(), labels, row, column, k.a, costs.get());
            const ReferenceResult ref = referenceSearch(img.get(), labels, row, column, k.a);
            // Exact equality covers ties as well: among equally cheap parents the search must pick
            // the one the reference picks.
            ASSERT_EQ(parent, ref.parent);

            // Which pixels the unblocked edges connect to the seed.
            std::vector<bool> reachable(W * H, false);
            std::queue<int> frontier;
            frontier.push(row * W + column);
            // Pixels are marked when they are queued, not when they are taken out, so none enters
            // the queue twice.
            reachable[row * W + column] = true;
            while (!frontier.empty()) {
                const int u = frontier.front();
                frontier.pop();
                for (int k8 = 0; k8 < 8; ++k8) {
                    const int r = u / W + reference::kRowStep[k8];
                    const int c = u % W + reference::kColStep[k8];
                    // The bounds tests come first because the later terms read pixel (r, c). A
                    // column of W would otherwise name the first pixel of the next row.
                    if (r < 0 || r >= H || c < 0 || c >= W || reachable[r * W + c] ||
                        blocked(labels, u / W, u % W, r, c))
                        continue;
                    reachable[r * W + c] = true;
                    frontier.push(r * W + c);
                }
            }

            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; ++c) {
                    const int v = r * W + c;
                    const double cost = costs.at(r, c);
                    ASSERT_EQ(cost, ref.dist[v]);
                    if (!reachable[v]) {
                        ASSERT_EQ(parent[v], -1);
                        ASSERT_EQ(cost, DBL_MAX);
                        continue;
                    }
                    ASSERT_NE(parent[v], -1);
                    // The cost is the parent's cost plus the step into v.
                    if (v == row * W + column) {
                        ASSERT_EQ(cost, 0.0);
                        ASSERT_EQ(parent[v], v);
                    } else {
                        const int p = parent[v];
                        // The larger of the row and column distances is at most 1 for a neighbour.
                        // With W = 7, parent 9 is (1, 2), which is next to (2, 3).
                        ASSERT_LE(std::max(std::abs(p / W - r), std::abs(p % W - c)), 1);
                        ASSERT_FALSE(blocked(labels, p / W, p % W, r, c));
                        const double step = find_weight(img.get(), p / W, p % W, r, c, k.a);
                        // Compared without a tolerance, so the search must have added the same
                        // double that find_weight returns to the parent's final cost.
                        ASSERT_EQ(cost, step + costs.at(p / W, p % W));
                    }
                    // No neighbour offers a cheaper step.
                    for (int k8 = 0; k8 < 8; ++k8) {
                        const int rr = r + reference::kRowStep[k8];
                        const int cc = c + reference::kColStep[k8];
                        if (rr < 0 || rr >= H || cc < 0 || cc >= W || blocked(labels, r, c, rr, cc))
                            continue;
                        // An unblocked neighbour of a reachable pixel is reachable too, so its
                        // cost here is finite. Equality is allowed since routes may tie.
                        const double via =
                            find_weight(img.get(), rr, cc, r, c, k.a) + costs.at(rr, cc);
                        ASSERT_LE(cost, via);
                    }
                }
            // Walking the parent chain from every reached pixel ends at the seed.
            for (int v = 0; v < W * H; ++v) {
                if (parent[v] == -1) continue;
                // Zero-cost steps, as between equal colours at a = 0.0, could let parents form a
                // ring that passes the cost checks above. The step limit ends such a walk, and the
                // assertion then fails instead of the test hanging.
                int u = v, steps = 0;
                while (parent[u] != u && steps <= W * H) u = parent[u], ++steps;
                ASSERT_EQ(u, row * W + column);
            }
        }
}

// Larger pictures of odd sizes shaped like photographs: smooth shading, a
// sharp edge, a flat saturated patch where many paths tie exactly, and
// noise; seeds in the patch, on the edge and in a corner.
TEST(ParentMapProperty, PhotographLikePicturesMatchTheReference) {
    struct Picture {
        int width, height;
        double a;
        bool labelled;
    };
    const Picture pictures[] = {{61, 47, 0.5, false}, {95, 33, 0.2, true}, {33, 71, 0.9, false}};
    std::mt19937 rng(77);
    for (const Picture& p : pictures) {
        const int W = p.width, H = p.height;
        Image img = Image::colour(W, H);
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                const bool patch = c > W / 2 && r < H / 2;
                // Compares c / W with r / H without dividing. In the 61 x 47 picture pixel (10,
                // 20) gives 940 > 610 and is bright.
                const bool bright = c * H > r * W;  // one side of a diagonal edge
                // Only rows below the middle draw a random number. The patch lies above the
                // middle, so it stays flat and its steps differ in length alone.
                const double noise = (r > H / 2) ? double(rng() % 9) : 0.0;
                if (patch)
                    img.set(r, c, 250, 250, 250);
                else
                    img.set(r, c, (bright ? 150 : 60) + 2 * r + noise, 90 + c + noise,
                            bright ? 200 : 30);
            }
        Image labelImage = randomLabels(W, H, rng);
        IplImage* labels = p.labelled ? labelImage.get() : nullptr;
        // Row first, then column. For 61 x 47 these are (11, 45) in the patch, (23, 30) by the
        // diagonal edge and (46, 0) in the bottom left corner.
        const int seeds[][2] = {{H / 4, 3 * W / 4}, {H / 2, W / 2}, {H - 1, 0}};
        for (const auto& seed : seeds) {
            SCOPED_TRACE(testing::Message()
                         << W << "x" << H << " seed " << seed[0] << "," << seed[1]);
            Image costs = Image::costs(W, H);
            const auto parent =
                find_parent_info(img.get(), labels, seed[0], seed[1], p.a, costs.get());
            const ReferenceResult ref = referenceSearch(img.get(), labels, seed[0], seed[1], p.a);
            ASSERT_EQ(parent, ref.parent);
            // The form without a cost image has to return the same parents.
            ASSERT_EQ(find_parent_info(img.get(), labels, seed[0], seed[1], p.a), ref.parent);
            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; ++c) ASSERT_EQ(costs.at(r, c), ref.dist[r * W + c]);
        }
    }
}
