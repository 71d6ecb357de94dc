// Training a model from scratch: k-means partition to mixture components.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ColourTestSupport.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSEKMeans.h"

using colourtest::Component;
using colourtest::ComponentSnapshot;

namespace {

// A model whose five components all hold distinctive values.
ZORVSEColorModel busyModel() {
    std::vector<std::pair<int, Component>> parts;
    // For k = 2 this gives weight 0.3, mean (3, 4, 3) and variances 4, 3, 4. The determinant, 4 *
    // (3 * (2 + k) - 0.25), is positive for each k, so none of the covariances is singular.
    for (int k = 0; k < 5; ++k)
        parts.push_back({k, Component{0.1 * (k + 1),
                                      {1.0 + k, 2.0 * k, 3.0},
                                      {2.0 + k, 0.5, 0, 0.5, 3, 0, 0, 0, 4}}});
    return colourtest::modelOf(parts);
}

// Three blobs of 150 samples for five clusters, so k-means has to split at least one blob.
std::vector<pixelVal> blobs() {
    return colourtest::blobSamples({{20, 30, 40}, {180, 40, 60}, {90, 200, 220}}, 150, 20);
}

class ModelTraining : public ::testing::Test {
  protected:
    colourtest::MarkerStateGuard state_;
};

TEST_F(ModelTraining, FillerSamplesTrainComponentsZeroAndFourOnly) {
    ZORVSEColorModel model = busyModel();
    // Taken before training, since initModel changes the model in place.
    const ComponentSnapshot untouched[] = {{model, 1}, {model, 2}, {model, 3}};
    initModel(std::vector<pixelVal>(5, kFillerSample), model, 10);

    // K-means labels five identical samples 4, 0, 0, 0, 0, so component 0 holds 4/5 of them and
    // component 4 holds 1/5.
    EXPECT_EQ(model.m_weight[0], 0.8);
    EXPECT_EQ(model.m_weight[4], 0.2);
    for (const int k : {0, 4}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(model.m_mean[k][0], 10.0);
        EXPECT_EQ(model.m_mean[k][1], 20.0);
        EXPECT_EQ(model.m_mean[k][2], 30.0);
        for (int e = 0; e < 9; ++e) EXPECT_EQ(model.m_covariance[k][e], 0.0) << e;
        EXPECT_EQ(model.m_determinant[k], 0.0);
    }
    // Components that receive no samples keep their earlier values, derived fields included.
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(ComponentSnapshot(model, k) == untouched[k - 1]) << k;

    // Training leaves the zero covariance as it is. Computing the inverse is the step that puts
    // 0.1, the guard's noise level, on the diagonal.
    model.setInverseCovariance();
    EXPECT_EQ(model.m_covariance[4][0], 0.1);
    EXPECT_EQ(model.m_covariance[4][4], 0.1);
    EXPECT_EQ(model.m_covariance[4][8], 0.1);
}

TEST_F(ModelTraining, FewerThanFiveSamplesLeaveModelUntouched) {
    ZORVSEColorModel model = busyModel();
    const ZORVSEColorModel before = model;
    // Four samples cannot fill five clusters, so even the determinants must stay as they were.
    initModel(std::vector<pixelVal>(4, pixelVal{1, 2, 3}), model, 10);
    EXPECT_TRUE(colourtest::sameBits(model, before));
}

TEST_F(ModelTraining, ComponentsAreStatisticsOfTheKMeansPartition) {
    const auto samples = blobs();
    const int n = static_cast<int>(samples.size());
    std::vector<double> matrix;
    for (const pixelVal& s : samples) matrix.insert(matrix.end(), {s.ch0, s.ch1, s.ch2});
    std::vector<int32_t> labels(n);
    // Repeats the partition that initModel makes internally. The labels are comparable because the
    // seeding depends only on the samples, and tolerance 0 with 10 passes must match the training
    // settings.
    k_means(matrix.data(), labels.data(), n, 0.0, 10);

    ZORVSEColorModel model;
    initModel(samples, model, 10);
    double weightSum = 0.0;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto stats = colourtest::statsOf(samples, labels, k);
        // Without this, an empty cluster would be compared with all-zero statistics.
        ASSERT_GT(stats.count, 0);
        EXPECT_TRUE(colourtest::componentMatches(model, k, stats));
        weightSum += model.m_weight[k];
        const double* c = model.m_covariance[k];
        // Cofactor expansion along the first row. The allowed error scales with det, so det has to
        // be positive.
        const double det = c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
                           c[2] * (c[3] * c[7] - c[4] * c[6]);
        EXPECT_NEAR(model.m_determinant[k], det, 1e-12 * det);
        for (int r = 0; r < 3; ++r)
            for (int s = 0; s < 3; ++s) EXPECT_EQ(c[r * 3 + s], c[s * 3 + r]);
    }
    EXPECT_NEAR(weightSum, 1.0, 1e-12);
}

TEST_F(ModelTraining, SameSamplesGiveBitIdenticalModels) {
    const auto fg = blobs();
    const auto bg = colourtest::blobSamples({{250, 250, 250}, {5, 5, 5}}, 80, 4, 99);
    ZORVSEColorModel first, second, third, fgPair, bgPair;
    initModel(fg, first, 10);
    // Disturbs the global random generator between runs, so equal results show that training does
    // not depend on its earlier state.
    srand(4242);
    (void)rand();
    initModel(fg, second, 0);  // the count is not used
    initModel(fg, third, -7);
    EXPECT_TRUE(colourtest::sameBits(first, second));
    EXPECT_TRUE(colourtest::sameBits(first, third));

    ZORVSEColorModel bgOnly;
    initModel(bg, bgOnly, 10);
    // The paired form must equal two separate calls bit for bit, so neither set may influence the
    // other's model.
    initModel(fg, bg, fgPair, bgPair, 10);
    EXPECT_TRUE(colourtest::sameBits(fgPair, first));
    EXPECT_TRUE(colourtest::sameBits(bgPair, bgOnly));
}

}  // namespace
