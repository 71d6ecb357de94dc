// Densities, regularisation, cluster choice and the compactness test of the
// five-component model.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>

#include "ColourTestSupport.h"
#include "ZORVSEColorModel.h"

using colourtest::Component;
using colourtest::kIdentity;
using colourtest::modelOf;

namespace {

// The five-component model is compared with results worked out by hand or by OpenCV's matrix
// functions. A component is a weight, a mean and nine covariance entries with the diagonal at 0, 4
// and 8; determinant, normaliser and inverse are derived from these. Tests that study the derived
// values fill slots with setComponent, then call setDeterminant and setInverseCovariance in that
// order, while the others query what modelOf returns. Many comparisons are exact, so the expected
// values repeat the model's arithmetic step by step.
constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52

class ColorModel : public ::testing::Test {
  protected:
    colourtest::MarkerStateGuard state_;
};

TEST_F(ColorModel, FreshModelIsAllZeroAndEvaluatesToZero) {
    const ZORVSEColorModel model;
    // The model is nothing but doubles: every one of them is zero.
    double fields[sizeof(ZORVSEColorModel) / sizeof(double)];
    static_assert(sizeof fields == sizeof model, "model holds only doubles");
    std::memcpy(fields, &model, sizeof model);
    for (const double v : fields) EXPECT_EQ(v, 0.0);
    for (const pixelVal x : {pixelVal{0, 0, 0}, pixelVal{10, 20, 30}, pixelVal{255, 255, 255}}) {
        EXPECT_EQ(model.GMMProb(x), 0.0);
        // With no active component no density beats another, and the answer falls back to index 0.
        EXPECT_EQ(model.assignCluster(x), 0);
    }
}

TEST_F(ColorModel, IdentityCovarianceGivesUnitPeakAndExpMinusHalfOneAway) {
    // The density carries no factor for 2 pi: the peak is 1 / sqrt(determinant), here 1. One step
    // from the mean gives exp(-1/2), and two steps give exp(-4/2).
    const auto model = modelOf({{0, Component{1.0, {10, 20, 30}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}}});
    EXPECT_EQ(model.GMMProb({10, 20, 30}), 1.0);
    EXPECT_EQ(model.GMMProb({11, 20, 30}), std::exp(-0.5));
    EXPECT_EQ(model.GMMProb({10, 20, 28}), std::exp(-2.0));
}

TEST_F(ColorModel, DensityMatchesGaussianFormulaForGeneralCovariance) {
    // Symmetric positive definite, with every off-diagonal entry distinct.
    const double cov[9] = {40, 12, -7, 12, 25, 5, -7, 5, 18};
    const double mean[3] = {100, 80, 60};
    Component c{0.6, {}, {}};
    std::memcpy(c.mean, mean, sizeof mean);
    std::memcpy(c.covariance, cov, sizeof cov);
    // Slots 2 and 4 leave gaps before and between them, so the sum has to work with unused
    // components in any position.
    const auto model =
        modelOf({{2, c}, {4, Component{0.4, {10, 10, 10}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}}});

    const cv::Matx33d C(cov);
    const cv::Matx33d A = C.inv();
    for (const pixelVal x : {pixelVal{100, 80, 60}, pixelVal{110, 70, 66}, pixelVal{90, 95, 50}}) {
        const cv::Vec3d d(x.ch0 - mean[0], x.ch1 - mean[1], x.ch2 - mean[2]);
        const double q = d.dot(A * d);
        // The determinant is 12343, so the peak at the mean is about 1 / 111.1 = 0.009. The
        // tolerances below scale with the expected value, since the density shrinks quickly away
        // from the mean.
        const double expected = std::exp(-0.5 * q) / std::sqrt(cv::determinant(C));
        EXPECT_NEAR(model.gaussianProb(2, x), expected, 1e-12 * expected);
        EXPECT_NEAR(model.GMMProb(x), 0.6 * expected + 0.4 * model.gaussianProb(4, x),
                    1e-12 * expected);
    }
}

TEST_F(ColorModel, ZeroCovarianceIsRegularisedOnceToTenthIdentity) {
    ZORVSEColorModel model;
    colourtest::setComponent(model, 1, Component{1.0, {10, 20, 30}, {}});
    model.setDeterminant();
    // setDeterminant only records the zero; the covariance is repaired later, by
    // setInverseCovariance.
    EXPECT_EQ(model.m_determinant[1], 0.0);
    model.setInverseCovariance();

    const double expectedCov[9] = {0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1};
    for (int e = 0; e < 9; ++e) EXPECT_EQ(model.m_covariance[1][e], expectedCov[e]) << e;
    // Adding 0.1 to each diagonal entry gives 0.1 * 0.1 * 0.1 = 0.001, and the determinant and
    // normaliser must be brought up to date along with the covariance.
    EXPECT_DOUBLE_EQ(model.m_determinant[1], 0.001);
    EXPECT_DOUBLE_EQ(model.m_invSqrtDeterminant[1], 1.0 / std::sqrt(0.001));
    // Indices 0, 4 and 8 are the diagonal, where the inverse of 0.1 is 10.
    for (int e = 0; e < 9; ++e)
        EXPECT_NEAR(model.m_inverseCovariance[1][e], e % 4 == 0 ? 10.0 : 0.0, 1e-12) << e;
    // Switched-off components get a zero inverse.
    for (int e = 0; e < 9; ++e) EXPECT_EQ(model.m_inverseCovariance[0][e], 0.0);
}

// Regularisation adds the noise level to the diagonal until the determinant
// is strictly above 2^-52, as many times as that takes.
TEST_F(ColorModel, RegularisationPassesUntilDeterminantExceedsEpsilon) {
    struct Case {
        const char* name;
        double c0;  // covariance diag(c0, 1, 1)
        double noise;
        int passes;
    };
    // In the negative case c0 goes -0.25, -0.15, -0.05, 0.05, so the determinant turns positive on
    // the third pass. A determinant of exactly 2^-52 still gets one pass, because the limit itself
    // does not count as invertible.
    const Case cases[] = {
        {"already invertible", 1e-5, 0.1, 0},
        {"exactly epsilon", kEpsilon, 0.1, 1},
        {"negative", -0.25, 0.1, 3},
        {"homogeneous step", 0.0, 10.0, 1},
        {"non-positive level falls back to 0.1", 0.0, 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The inversion takes its step from this shared setting, so it has to be set before the
        // model is refreshed.
        ZORVSEMarker::m_noiseLevel = c.noise;
        ZORVSEColorModel model;
        colourtest::setComponent(model, 0,
                                 Component{1.0, {0, 0, 0}, {c.c0, 0, 0, 0, 1, 0, 0, 0, 1}});
        model.setDeterminant();
        model.setInverseCovariance();

        const double step = c.noise > 0 ? c.noise : 0.1;
        double c0 = c.c0, c4 = 1.0;
        // The step is added repeatedly, as in the model, because 0.1 added three times can round
        // differently from 0.3 added once and the comparisons below are exact.
        for (int p = 0; p < c.passes; ++p) c0 += step, c4 += step;
        EXPECT_EQ(model.m_covariance[0][0], c0);
        EXPECT_EQ(model.m_covariance[0][4], c4);
        EXPECT_EQ(model.m_covariance[0][8], c4);
        EXPECT_GT(model.m_determinant[0], kEpsilon);
        EXPECT_EQ(model.m_invSqrtDeterminant[0], 1.0 / std::sqrt(model.m_determinant[0]));
        EXPECT_NEAR(model.m_inverseCovariance[0][0] * c0, 1.0, 1e-9);
    }
}

TEST_F(ColorModel, SetDeterminantSwitchesOffWeightlessAndKeepsNormaliserOfSingular) {
    ZORVSEColorModel model;
    colourtest::setComponent(model, 0, Component{0.0, {}, {2, 0, 0, 0, 2, 0, 0, 0, 2}});
    colourtest::setComponent(model, 1, Component{0.5, {}, {1, 2, 3, 2, 4, 6, 0, 0, 1}});  // det 0
    colourtest::setComponent(model, 2, Component{0.5, {}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}});
    // Marker values planted beforehand show which fields setDeterminant overwrites and which it
    // leaves alone.
    model.m_determinant[0] = 5.0;
    model.m_invSqrtDeterminant[0] = 5.0;
    model.m_invSqrtDeterminant[1] = 7.0;
    model.setDeterminant();
    // This covariance has determinant 8, so the zero comes from the weight alone.
    EXPECT_EQ(model.m_determinant[0], 0.0);
    EXPECT_EQ(model.m_invSqrtDeterminant[0], 0.0);
    EXPECT_EQ(model.m_determinant[1], 0.0);
    // The first two rows are proportional, which makes the determinant 0. No finite 1 / sqrt(0)
    // exists, so the earlier normaliser stays.
    EXPECT_EQ(model.m_invSqrtDeterminant[1], 7.0);
    EXPECT_EQ(model.m_determinant[2], -1.0);  // stored as is; inversion repairs it
    model.setInverseCovariance();
    EXPECT_GT(model.m_determinant[2], kEpsilon);
}

TEST_F(ColorModel, AssignClusterIgnoresWeightsAndBreaksTiesLow) {
    const Component narrow{0.9, {100, 100, 100}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Component wide{0.01, {100, 100, 100}, {400, 0, 0, 0, 400, 0, 0, 0, 400}};
    const auto twins = modelOf({{1, narrow}, {3, narrow}});
    EXPECT_EQ(twins.assignCluster({100, 100, 100}), 1);
    EXPECT_EQ(twins.assignCluster({101, 99, 100}), 1);
    // Far from both: every density underflows to 0, so the answer is 0, an
    // inactive component.
    EXPECT_EQ(twins.assignCluster({0, 0, 255}), 0);

    const auto mixed = modelOf({{2, narrow}, {4, wide}});
    // At the shared mean the narrow component has density 1 and the wide one 1 / sqrt(400^3) =
    // 1/8000. Ten steps away the narrow one falls to exp(-50), about 2e-22, while the wide one
    // still has about 1.1e-4.
    EXPECT_EQ(mixed.assignCluster({100, 100, 100}), 2);
    EXPECT_EQ(mixed.assignCluster({110, 100, 100}),
              4);  // the light wide one wins away from the mean
}

// Components above weight 0.05 count as significant. One alone, or two whose means are less than
// 100 apart, give 1. At 100 or more the result is 1 only when there are components above weight
// 0.35 and each of them is tight.
TEST_F(ColorModel, CompactnessCriterion) {
    const double tight[9] = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5};  // det 0.125
    const double loose[9] = {4, 0, 0, 0, 4, 0, 0, 0, 4};        // det 64
    // Only the first mean value varies, so the distance between two components is simply the
    // difference of their m0.
    auto comp = [](double w, double m0, const double(&cov)[9]) {
        Component c{w, {m0, 50, 50}, {}};
        // cov is a reference to an array, so sizeof gives all nine doubles; a plain pointer
        // parameter would copy only the size of a pointer.
        std::memcpy(c.covariance, cov, sizeof cov);
        return c;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, Component>> components;
        int expected;
    };
    // Floats near 100 lie about 7.6e-6 apart, so 99.9999995 becomes exactly 100 in single
    // precision and counts as far apart.
    const Case cases[] = {
        {"one significant component", {{0, comp(0.97, 0, loose)}, {1, comp(0.03, 250, loose)}}, 1},
        {"weight exactly 0.05 is not significant",
         {{0, comp(0.95, 0, loose)}, {1, comp(0.05, 250, loose)}},
         1},
        {"means 99 apart", {{0, comp(0.5, 0, loose)}, {1, comp(0.5, 99, loose)}}, 1},
        {"means exactly 100 apart, dominant loose",
         {{0, comp(0.5, 0, loose)}, {1, comp(0.5, 100, tight)}},
         0},
        {"means exactly 100 apart, every dominant tight",
         {{0, comp(0.5, 0, tight)}, {1, comp(0.5, 100, tight)}},
         1},
        {"distance rounds up to 100 in single precision",
         {{0, comp(0.5, 0, loose)}, {1, comp(0.5, 99.9999995, loose)}},
         0},
        {"far apart, only the dominant one counts",
         {{0, comp(0.6, 0, tight)}, {1, comp(0.3, 200, loose)}, {2, comp(0.1, 100, loose)}},
         1},
        {"far apart, weight exactly 0.35 is not dominant",
         {{0, comp(0.35, 0, tight)}, {1, comp(0.35, 200, tight)}, {2, comp(0.3, 100, tight)}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modelOf(c.components).colorModelCriteria(), c.expected);
    }
}

TEST_F(ColorModel, GreyScaleDensityUsesFirstValueOnly) {
    ZORVSEColorModel model;
    colourtest::setComponent(model, 0, Component{0.25, {10, 0, 0}, {4, 0, 0, 0, 0, 0, 0, 0, 0}});
    colourtest::setComponent(model, 1, Component{0.75, {50, 0, 0}, {}});  // zero variance
    // Only covariance entry 0 is used, as the variance: (12 - 10)^2 / 4 = 1 gives exp(-0.5),
    // divided by the standard deviation 2. The two values of 200 have no effect, and no refresh is
    // needed beforehand.
    EXPECT_EQ(model.gaussianProbGreyScale(0, {12, 200, 200}), std::exp(-0.5) / 2.0);
    // Zero variance yields density 0 even at the mean, where a division would have no defined
    // result. The heavier component therefore adds nothing to the mixture below.
    EXPECT_EQ(model.gaussianProbGreyScale(1, {50, 0, 0}), 0.0);
    EXPECT_EQ(model.GMMProbGreyScale({12, 0, 0}), 0.25 * std::exp(-0.5) / 2.0);
}

}  // namespace
