// Soft EM refinement, the OpenCV k-means training, the variance-partition
// centres and the models from background labels alone.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include <cstring>
#include <vector>

#include "ColourTestSupport.h"
#include "LogCapture.h"
#include "ZORVSEAlternativeInit.h"
#include "ZORVSEColorTraining.h"

using colourtest::Component;

namespace {

// Two components with stale inverses: their covariances changed after the
// last refresh.
ZORVSEColorModel staleModel() {
    ZORVSEColorModel model =
        colourtest::modelOf({{0, Component{0.5, {20, 30, 40}, {30, 2, 0, 2, 40, 1, 0, 1, 50}}},
                             {3, Component{0.5, {180, 40, 60}, {60, 0, 0, 0, 50, 0, 0, 0, 40}}}});
    model.m_covariance[0][0] = 90;
    model.m_covariance[3][8] = 10;
    return model;
}

std::vector<pixelVal> twoBlobs() {
    return colourtest::blobSamples({{20, 30, 40}, {180, 40, 60}}, 60, 15);
}

class AlternativeInit : public ::testing::Test {
  protected:
    colourtest::MarkerStateGuard guard;
};

}  // namespace

TEST_F(AlternativeInit, EMWithoutIterationsOnlyRefreshesDeterminantsAndInverses) {
    ZORVSEColorModel model = staleModel();
    ZORVSEColorModel expected = model;
    expected.setDeterminant();
    expected.setInverseCovariance();
    model.EM(twoBlobs(), 0);
    EXPECT_TRUE(colourtest::sameBits(model, expected));

    // Fewer than five samples: nothing at all changes.
    ZORVSEColorModel few = staleModel();
    const ZORVSEColorModel before = few;
    few.EM({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}}, 3);
    EXPECT_TRUE(colourtest::sameBits(few, before));
}

TEST_F(AlternativeInit, EMWithNoPositiveLikelihoodZeroesEveryComponent) {
    ZORVSEColorModel model;  // no active component: every density is 0
    model.EM(twoBlobs(), 2);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(model.m_weight[k], 0.0);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(model.m_mean[k][c], 0.0);
        for (int e = 0; e < 9; ++e) EXPECT_EQ(model.m_covariance[k][e], 0.0);
    }
}

// Each step evaluates the model the previous step estimated (its inverses
// refreshed), so two iterations are one iteration done twice; the weights
// stay a distribution and the components find the blobs.
TEST_F(AlternativeInit, EMStepsEvaluateTheModelThePreviousStepEstimated) {
    const std::vector<pixelVal> samples = twoBlobs();
    ZORVSEColorModel twice = staleModel(), once = staleModel();
    once.setDeterminant();
    once.setInverseCovariance();
    twice = once;
    twice.EM(samples, 2);
    once.EM(samples, 1);
    once.EM(samples, 1);
    EXPECT_TRUE(colourtest::sameBits(twice, once));
    double total = 0;
    for (double w : twice.m_weight) total += w;
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_NEAR(twice.m_mean[0][0], 20, 3);
    EXPECT_NEAR(twice.m_mean[3][0], 180, 3);
}

TEST_F(AlternativeInit, VarPartitionSplitsAtTheMeanOfTheMostVaryingValue) {
    // The second value varies most; (5, 20, 1) sits exactly at its mean.
    const std::vector<pixelVal> samples = {
        {4, 10, 1}, {6, 30, 1}, {5, 20, 1}, {5, 12, 2}, {5, 28, 0}};
    std::vector<pixelVal> lower, upper;
    g_maxVarDir = 0;
    varPartition(samples, lower, upper);
    EXPECT_EQ(g_maxVarDir, 1);
    EXPECT_EQ(lower, (std::vector<pixelVal>{{4, 10, 1}, {5, 12, 2}}));
    EXPECT_EQ(upper, (std::vector<pixelVal>{{6, 30, 1}, {5, 20, 1}, {5, 28, 0}}));

    // Equal variances go to the lower index.
    lower.clear();
    upper.clear();
    varPartition({{0, 0, 5}, {2, 2, 5}}, lower, upper);
    EXPECT_EQ(g_maxVarDir, 0);
    EXPECT_EQ(lower, (std::vector<pixelVal>{{0, 0, 5}}));
}

TEST_F(AlternativeInit, MeanAndSquaredErrorOfSamples) {
    EXPECT_EQ(distSq({1, 2, 3}, {4, 6, 3}), 25.0);
    EXPECT_EQ(findMean({}), (pixelVal{0, 0, 0}));
    EXPECT_EQ(findSSE({}), 0.0);
    EXPECT_EQ(findMean({{1, 2, 3}, {3, 4, 5}}), (pixelVal{2, 3, 4}));
    EXPECT_EQ(findSSE({{1, 2, 3}, {3, 4, 5}}), 6.0);
}

// 0, 1, 3, 7, 15 on the first value: {0,1,3} | {7,15}; {7,15} has the larger
// error per member -> {7} {15}; then {0,1,3} -> {0,1} {3}; then {0,1} -> {0}
// {1}. Groups in list order: 7, 15, 3, 0, 1.
TEST_F(AlternativeInit, VarParInitOnFiveDistinctSamplesGivesThemInGroupOrder) {
    const std::vector<pixelVal> samples = {{0, 4, 4}, {1, 4, 4}, {3, 4, 4}, {7, 4, 4}, {15, 4, 4}};
    double rows[5][3];
    double* centres[5] = {rows[0], rows[1], rows[2], rows[3], rows[4]};
    varParInit(samples, centres);
    const double expected[5] = {7, 15, 3, 0, 1};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(rows[k][0], expected[k]) << k;
        EXPECT_EQ(rows[k][1], 4.0);
        EXPECT_EQ(rows[k][2], 4.0);
    }
}

TEST_F(AlternativeInit, OpenCVKMeansTrainsComponentsFromItsClusters) {
    const std::vector<pixelVal> samples =
        colourtest::blobSamples({{20, 30, 40}, {180, 40, 60}, {90, 200, 220}}, 100, 10);
    ZORVSEColorModel model;
    initModelWithKmeans(samples, model);
    double total = 0;
    int near[3] = {0, 0, 0};
    const pixelVal centres[3] = {{20, 30, 40}, {180, 40, 60}, {90, 200, 220}};
    for (int k = 0; k < 5; ++k) {
        total += model.m_weight[k];
        if (model.m_weight[k] <= 0) continue;
        const pixelVal mean{model.m_mean[k][0], model.m_mean[k][1], model.m_mean[k][2]};
        for (int c = 0; c < 3; ++c) near[c] += distSq(mean, centres[c]) < 30 * 30;
        EXPECT_GT(model.m_determinant[k], 0.0);
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    for (int c = 0; c < 3; ++c) EXPECT_GE(near[c], 1) << c;

    // No samples, or fewer than five clusters' worth: unchanged.
    for (const std::vector<pixelVal>& few :
         {std::vector<pixelVal>{}, std::vector<pixelVal>{{1, 2, 3}, {4, 5, 6}}}) {
        ZORVSEColorModel kept = model;
        initModelWithKmeans(few, kept);
        EXPECT_TRUE(colourtest::sameBits(kept, model));
    }
}

// 4 x 5 picture: ten background pixels around (100, 100, 100), ten
// candidates: three exactly at the background's colour (the most background-
// like), four in between and three far off. m = 3: the far three are the
// object's samples (fewer than five: that model stays as it was), the three
// at (100, 100, 100) join the background, the middle four are dropped.
TEST_F(AlternativeInit, ThirdInitializationWithTenCandidatesKeepsThirds) {
    const unsigned char bg[10][3] = {{98, 101, 100}, {102, 99, 100}, {100, 100, 97}, {99, 103, 101},
                                     {101, 98, 102}, {100, 102, 99}, {97, 100, 101}, {103, 101, 98},
                                     {100, 97, 100}, {101, 100, 103}};
    const unsigned char mid[4][3] = {
        {130, 140, 100}, {60, 100, 140}, {100, 150, 60}, {140, 60, 100}};
    const unsigned char far[3][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}};
    IplImage* image = cvCreateImage(cvSize(4, 5), IPL_DEPTH_8U, 3);
    IplImage* labels = cvCreateImage(cvSize(4, 5), IPL_DEPTH_8U, 1);
    std::vector<pixelVal> expectedBg;
    const int codes[20] = {1, 0, 3, 2, 1, 4, 3, 9, 1, 0, 3, 2, 1, 4, 3, 0, 1, 2, 3, 4};
    int b = 0, candidate = 0;
    for (int i = 0; i < 20; ++i) {
        const unsigned char* c;
        if (codes[i] == 1 || codes[i] == 3) {
            c = bg[b++];
            expectedBg.push_back({double(c[0]), double(c[1]), double(c[2])});
        } else {
            static const unsigned char at[3] = {100, 100, 100};
            const int n = candidate++;
            c = n < 3 ? at : n < 7 ? mid[n - 3] : far[n - 7];
        }
        unsigned char* px =
            reinterpret_cast<unsigned char*>(image->imageData + (i / 4) * image->widthStep) +
            3 * (i % 4);
        std::memcpy(px, c, 3);
        *(reinterpret_cast<unsigned char*>(labels->imageData + (i / 4) * labels->widthStep) +
          i % 4) = static_cast<unsigned char>(codes[i]);
    }
    ASSERT_EQ(b, 10);
    ASSERT_EQ(candidate, 10);
    for (int k = 0; k < 3; ++k) expectedBg.push_back({100, 100, 100});

    // The background model as the steps make it: OpenCV's k-means on the ten
    // (its generator seeded alike), refreshed, then trained on all thirteen.
    ZORVSEColorModel fg = staleModel(), bgModel;
    const ZORVSEColorModel fgBefore = fg;
    cv::theRNG() = cv::RNG(77);
    initThirdInitalization(image, labels, fg, bgModel);
    EXPECT_TRUE(colourtest::sameBits(fg, fgBefore));
    ZORVSEColorModel expected;
    cv::theRNG() = cv::RNG(77);
    initModelWithKmeans(std::vector<pixelVal>(expectedBg.begin(), expectedBg.begin() + 10),
                        expected);
    expected.setInverseCovariance();
    initModel(expectedBg, expected, 10);
    EXPECT_TRUE(colourtest::sameBits(bgModel, expected));

    // Labels of another size: logged, nothing changes.
    IplImage* small = cvCreateImage(cvSize(3, 5), IPL_DEPTH_8U, 1);
    cvZero(small);
    LogCapture log;
    ZORVSEColorModel untouched = bgModel;
    initThirdInitalization(image, small, fg, untouched);
    EXPECT_TRUE(colourtest::sameBits(untouched, bgModel));
    EXPECT_TRUE(log.hasPrefix("E/Error: initThirdInitalization:"));
    cvReleaseImage(&small);
    cvReleaseImage(&image);
    cvReleaseImage(&labels);
}
