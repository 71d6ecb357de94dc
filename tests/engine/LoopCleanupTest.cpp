// The clean-up after an adding outline: small islands removed, pinholes
// filled, with 4-connected components however many there are.
#include <deque>

#include "EngineFixture.h"

namespace {

void cleanUp(const Image& mask) {
    ZORVSEHybrid engine;
    engine.postProcessForLoop(mask.get());
}

TEST(LoopCleanup, IslandsBelowATenthOfTheLargestGoAndTheLimitItselfStays) {
    Image mask = makeImage(121, 61, 1, 0);
    fillRect(mask, 2, 2, 40, 25, 255);   // 1000 pixels: limit (int)(1000 * 0.1) = 100
    fillRect(mask, 60, 2, 10, 10, 255);  // 100 pixels
    fillRect(mask, 80, 2, 9, 11, 255);   // 99 pixels
    cleanUp(mask);
    EXPECT_EQ(countValue(mask.get(), 255), 1100);
    EXPECT_EQ(*mask.at(60, 2), 255);
    EXPECT_EQ(*mask.at(80, 2), 0);
}

TEST(LoopCleanup, WithALargestBelowTenNothingIsRemoved) {
    Image mask = makeImage(20, 9, 1, 0);
    fillRect(mask, 1, 1, 3, 3, 255);  // 9 pixels: limit 0
    *mask.at(10, 5) = 255;
    cleanUp(mask);
    EXPECT_EQ(countValue(mask.get(), 255), 10);
}

TEST(LoopCleanup, HolesOfOneToFourPixelsAreFilledFiveStay) {
    Image mask = makeImage(41, 23, 1, 0);
    fillRect(mask, 0, 0, 41, 20, 255);   // reaches the top, left and right borders
    *mask.at(10, 10) = 0;                // 1-pixel hole: filled
    fillRect(mask, 20, 5, 1, 5, 0);      // 5-pixel hole: stays
    fillRect(mask, 0, 0, 2, 1, 0);       // 2 pixels in the corner, enclosed by the borders
    fillRect(mask, 30, 5, 2, 2, 0);      // 4 pixels: filled
    cleanUp(mask);
    EXPECT_EQ(*mask.at(10, 10), 255);
    EXPECT_EQ(*mask.at(0, 0), 255);
    EXPECT_EQ(*mask.at(1, 0), 255);
    EXPECT_EQ(*mask.at(31, 6), 255);
    for (int y = 5; y < 10; ++y) EXPECT_EQ(*mask.at(20, y), 0) << y;
    for (int y = 20; y < 23; ++y) EXPECT_EQ(*mask.at(5, y), 0) << "the background below stays";
}

TEST(LoopCleanup, PixelsTouchingOnlyAtACornerAreSeparateComponents) {
    Image mask = makeImage(40, 30, 1, 0);
    fillRect(mask, 20, 2, 5, 4, 255);  // 20 pixels: limit 2
    *mask.at(5, 5) = 255;              // two 1-pixel islands, not one of 2
    *mask.at(6, 6) = 255;
    fillRect(mask, 2, 12, 20, 15, 255);
    for (int i = 0; i < 5; ++i) *mask.at(5 + i, 15 + i) = 0;  // five 1-pixel holes, not one of 5
    cleanUp(mask);
    EXPECT_EQ(*mask.at(5, 5), 0);
    EXPECT_EQ(*mask.at(6, 6), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*mask.at(5 + i, 15 + i), 255) << i;
}

// Far more components than an 8-bit numbering tells apart.
TEST(LoopCleanup, ThousandsOfSpecksAndPinholesAreEachTreatedByTheRules) {
    Image mask = makeImage(301, 241, 1, 0);
    int specks = 0;
    for (int y = 0; y < 100; y += 2)
        for (int x = 0; x < 301; x += 2, ++specks) *mask.at(x, y) = 255;
    fillRect(mask, 0, 110, 301, 131, 255);  // the large blob, with pinholes on a grid
    int pinholes = 0;
    for (int y = 112; y < 238; y += 2)
        for (int x = 1; x < 300; x += 2, ++pinholes) *mask.at(x, y) = 0;
    ASSERT_GT(specks, 5000);
    ASSERT_GT(pinholes, 5000);
    cleanUp(mask);
    EXPECT_EQ(countValue(mask.get(), 255), 301 * 131);
    for (int y = 110; y < 241; ++y)
        for (int x = 0; x < 301; ++x) ASSERT_EQ(*mask.at(x, y), 255) << x << ", " << y;
}

TEST(LoopCleanup, AnEmptyMaskStaysEmptyAndAFullOneFull) {
    Image empty = makeImage(33, 17, 1, 0);
    Image full = makeImage(33, 17, 1, 255);
    cleanUp(empty);
    cleanUp(full);
    EXPECT_EQ(countValue(empty.get(), 0), 33 * 17);
    EXPECT_EQ(countValue(full.get(), 255), 33 * 17);
}

// The rules as plain code, on the whole mask: breadth-first numbering of
// 4-connected components.
std::vector<int> componentsOf(const std::vector<uint8_t>& m, int w, int h, uint8_t value,
                              std::vector<int>& sizes) {
    std::vector<int> label(m.size(), -1);
    sizes.clear();
    for (int start = 0; start < w * h; ++start) {
        if (m[start] != value || label[start] >= 0) continue;
        const int id = static_cast<int>(sizes.size());
        sizes.push_back(0);
        std::deque<int> queue{start};
        label[start] = id;
        while (!queue.empty()) {
            const int p = queue.front();
            queue.pop_front();
            ++sizes[id];
            const int x = p % w, y = p / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int q = n[1] * w + n[0];
                if (m[q] == value && label[q] < 0) {
                    label[q] = id;
                    queue.push_back(q);
                }
            }
        }
    }
    return label;
}

std::vector<uint8_t> referenceCleanup(std::vector<uint8_t> m, int w, int h) {
    std::vector<int> sizes;
    std::vector<int> label = componentsOf(m, w, h, 255, sizes);
    int largest = 0;
    for (int s : sizes) largest = std::max(largest, s);
    const int limit = static_cast<int>(largest * 0.1);
    for (size_t i = 0; i < m.size(); ++i)
        if (label[i] >= 0 && sizes[label[i]] < limit) m[i] = 0;
    label = componentsOf(m, w, h, 0, sizes);
    for (size_t i = 0; i < m.size(); ++i)
        if (label[i] >= 0 && sizes[label[i]] < 5) m[i] = 255;
    return m;
}

// Random masks from 1 x 1 to 24 x 24, the object often confined to a part of
// the mask (so the pixels far from it and the strips along the borders play
// their part), against the plain rules.
TEST(LoopCleanup, AgreesWithThePlainRulesOnRandomMasks) {
    std::mt19937 rng(1234);
    const double densities[] = {0.05, 0.3, 0.5, 0.7, 0.95};
    for (int trial = 0; trial < 3000; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 24), h = 1 + static_cast<int>(rng() % 24);
        const double p = densities[rng() % 5];
        int x0 = 0, y0 = 0, x1 = w, y1 = h;
        if (rng() % 3 != 0) {
            x0 = static_cast<int>(rng() % w);
            x1 = x0 + 1 + static_cast<int>(rng() % (w - x0));
            y0 = static_cast<int>(rng() % h);
            y1 = y0 + 1 + static_cast<int>(rng() % (h - y0));
        }
        std::bernoulli_distribution object(p);
        std::vector<uint8_t> m(static_cast<size_t>(w * h), 0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) m[y * w + x] = object(rng) ? 255 : 0;
        Image mask = makeImage(w, h, 1, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *mask.at(x, y) = m[y * w + x];
        std::string before;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) before += m[y * w + x] ? '#' : '.';
            before += '\n';
        }
        cleanUp(mask);
        const std::vector<uint8_t> expected = referenceCleanup(m, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(*mask.at(x, y), expected[y * w + x])
                    << "trial " << trial << ", " << w << " x " << h << " at " << x << ", " << y << "\n"
                    << before;
    }
}

}  // namespace
