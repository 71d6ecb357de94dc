// The first box's background evidence: the ring outside the box, the band
// inside its edges where the ring is incomplete, and the warning for a box
// that leaves no background at all.
#include "EngineFixture.h"
#include "LogCapture.h"
#include "ZORVSEBoxBorder.h"

namespace {

// A crop of labels: definite background with the box [x0, x1] x [y0, y1]
// (inclusive) of probable foreground.
Image boxCrop(int cols, int rows, int x0, int y0, int x1, int y1) {
    Image labels = makeImage(cols, rows, 1, LABEL_BG);
    fillRect(labels, x0, y0, x1 - x0 + 1, y1 - y0 + 1, LABEL_PR_FG);
    return labels;
}

struct RingCase {
    const char* name;
    int x0, y0, x1, y1;  // the box in a 60 x 50 crop
    bool incomplete;
};

class Ring : public ::testing::TestWithParam<RingCase> {};

TEST_P(Ring, IsIncompleteWhereASideHasFewerThanFiveLines) {
    const RingCase c = GetParam();
    Image labels = boxCrop(60, 50, c.x0, c.y0, c.x1, c.y1);
    const BoxLabels box = findBoxLabels(labels.get());
    EXPECT_EQ(box.inside, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
    EXPECT_EQ(box.ringLeft, c.x0);
    EXPECT_EQ(box.ringTop, c.y0);
    EXPECT_EQ(box.ringRight, 59 - c.x1);
    EXPECT_EQ(box.ringBottom, 49 - c.y1);
    EXPECT_EQ(ringIsIncomplete(box), c.incomplete);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, Ring,
    ::testing::Values(RingCase{"AllRound", 8, 8, 51, 41, false},
                      RingCase{"FiveLinesEverywhere", 5, 5, 54, 44, false},
                      RingCase{"FourOnTheRight", 8, 8, 55, 41, true},
                      RingCase{"ReachesTheTop", 8, 0, 51, 41, true},
                      RingCase{"WholeCrop", 0, 0, 59, 49, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ring, AllBackgroundHasNoBoxAndNeedsNoBand) {
    Image labels = makeImage(20, 10, 1, LABEL_BG);
    const BoxLabels box = findBoxLabels(labels.get());
    EXPECT_EQ(box.inside, 0);
    EXPECT_FALSE(ringIsIncomplete(box));
    EXPECT_TRUE(borderBandPixels(labels.get(), box).empty());
}

TEST(BorderBand, TakesAnEighthOfTheBoxOnEverySideAndOnlyProbableForeground) {
    // A 50 x 30 box at (5, 4) of a 60 x 40 crop: bands of 6 columns (6.25
    // truncated) and 3 rows (3.75).
    Image labels = boxCrop(60, 40, 5, 4, 54, 33);
    *(ZORV_Row(labels.get(), 10) + 6) = LABEL_UNKNOWN;  // the outline's ribbon
    *(ZORV_Row(labels.get(), 11) + 7) = LABEL_FG;       // a user's mark
    Image before(cvCloneImage(labels.get()));
    const BoxLabels box = findBoxLabels(labels.get());
    ASSERT_EQ(box.x0, 5);
    ASSERT_EQ(box.x1, 54);
    const std::vector<int> band = borderBandPixels(labels.get(), box);
    std::vector<int> expected;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            const bool inBox = x >= 5 && x <= 54 && y >= 4 && y <= 33;
            const bool inCore = x >= 11 && x <= 48 && y >= 7 && y <= 30;
            const bool marked = (x == 6 && y == 10) || (x == 7 && y == 11);
            if (inBox && !inCore && !marked) expected.push_back(y * 60 + x);
        }
    }
    EXPECT_EQ(band.size(), size_t{50 * 30 - 38 * 24 - 2});
    EXPECT_EQ(band, expected);
    // The labels stay: the object model still learns from the band.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(ZORV_Row(labels.get(), y)[x], ZORV_Row(before.get(), y)[x]) << x << ", " << y;
}

// A scene whose background has a second colour only where the box reaches
// the picture's left edge: the ring outside the box never shows it.
struct EdgeScene {
    Image picture, truth;
};

EdgeScene makeEdgeScene(int w, int h) {
    EdgeScene s{makeImage(w, h, 3), makeImage(w, h, 1)};
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 10.0);
    const int object[3] = {50, 60, 210}, back[3] = {150, 140, 130}, edge[3] = {40, 170, 60};
    const double cx = 0.5 * w, cy = 0.5 * h, r = 0.22 * h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
            *s.truth.at(x, y) = inside ? 255 : 0;
            const int* base = inside ? object : x < w / 5 ? edge : back;
            for (int c = 0; c < 3; ++c) {
                const double v = base[c] + noise(rng);
                s.picture.at(x, y)[c] = toByte(v);
            }
        }
    }
    return s;
}

class FirstBox : public EngineTest {};

TEST_F(FirstBox, BoxReachingThePictureEdgeLearnsTheBackgroundFromItsBorder) {
    const int w = 320, h = 240;
    const EdgeScene s = makeEdgeScene(w, h);
    load(s.picture.get());
    LogCapture log;
    engine->setLabelImage(setBoxGesture(0, 40, 240, 200));  // left side at the edge
    Image result(engine->segment());
    ASSERT_NE(result.get(), nullptr);
    // The edge colour inside the box is background, the disc object.
    int edgeTaken = 0, edgePixels = 0, wrong = 0;
    for (int y = 40; y <= 200; ++y) {
        for (int x = 0; x <= 240; ++x) {
            const bool object = ZORV_Row(result.get(), y)[x] != 0;
            if (x < w / 5) {
                ++edgePixels;
                edgeTaken += object;
            }
            wrong += object != (*s.truth.at(x, y) != 0);
        }
    }
    EXPECT_LT(edgeTaken, edgePixels / 100);
    EXPECT_LT(wrong, 241 * 161 / 50);
    EXPECT_FALSE(log.hasPrefix("W/Error: segment: the box leaves no background"));
}

TEST_F(FirstBox, BoxOverTheWholePictureIsLoggedAndStillCut) {
    const EdgeScene s = makeEdgeScene(160, 120);
    load(s.picture.get());
    LogCapture log;
    engine->setLabelImage(setBoxGesture(0, 0, 159, 119));
    Image result(engine->segment());
    ASSERT_NE(result.get(), nullptr);
    EXPECT_TRUE(
        log.contains("W/Error: segment: the box leaves no background outside it to learn from"));
}

}  // namespace
