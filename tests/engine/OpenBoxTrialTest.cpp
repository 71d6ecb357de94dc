// A first box with no ring on any side keeps the smallest trial that kept an
// object.
#include <random>

#include "EngineFixture.h"
#include "ZORVSEOpenBoxTrial.h"

namespace {

struct TrialCase {
    const char* name;
    int areas[3];
    int chosen;
    int kept;
};

class OpenBoxTrialChoice : public ::testing::TestWithParam<TrialCase> {};

TEST_P(OpenBoxTrialChoice, SmallestTrialWithAnObject) {
    const TrialCase c = GetParam();
    EXPECT_EQ(openBoxTrial(c.areas, 3, c.chosen), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, OpenBoxTrialChoice,
    ::testing::Values(TrialCase{"SmallestWins", {76800, 36000, 35000}, 0, 2},
                      TrialCase{"ChosenAlreadySmallest", {9000, 36000, 35000}, 0, 0},
                      TrialCase{
                          "NearlyEmptyTrialSkipped", {kOpenBoxLeastArea - 1, 5000, 4000}, 1, 2},
                      TrialCase{"TieKeepsTheEarliest", {76800, 4000, 4000}, 0, 1},
                      TrialCase{"NoObjectAnywhere", {0, 10, kOpenBoxLeastArea - 1}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A small disc, a little redder than the background, in heavy noise. With a
// box over the whole picture the band along its edges is the only background
// evidence, and the smoothest trial pays for no outline: it keeps everything.
Scene noisyDisc(int w, int h, unsigned seed) {
    Scene s{makeImage(w, h, 3), makeImage(w, h, 1), 0, 0, w - 1, h - 1};
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 45.0);
    const double back[3] = {110, 120, 100}, shift[3] = {80, -80, -80};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - 0.5 * w, dy = y - 0.55 * h;
            const bool disc = dx * dx + dy * dy <= 0.02 * w * w;
            *s.truth.at(x, y) = disc ? 255 : 0;
            for (int c = 0; c < 3; ++c)
                s.picture.at(x, y)[c] = toByte(back[c] + (disc ? shift[c] : 0.0) + noise(rng));
        }
    return s;
}

class OpenBoxCut : public EngineTest {};

TEST_F(OpenBoxCut, BoxOverTheWholePictureKeepsTheDiscAlone) {
    // Keeping the whole box would get 92 % of the picture wrong.
    for (unsigned seed : {5u, 6u}) {
        const Scene s = noisyDisc(320, 240, seed);
        EXPECT_LT(boxCutError(s.picture.get(), s.truth.get(), s.x1, s.y1, s.x2, s.y2), 0.01)
            << "seed " << seed;
    }
}

}  // namespace
