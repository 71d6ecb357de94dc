// One re-estimation step of a trained model from a new labelling.
#include <gtest/gtest.h>

#include <vector>

#include "ColourTestSupport.h"
#include "LogCapture.h"
#include "TestSeams.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSEPool.h"

using colourtest::Component;
using colourtest::ComponentSnapshot;

namespace {

std::vector<pixelVal> mixedSamples() {
    return colourtest::blobSamples({{20, 30, 40}, {180, 40, 60}, {90, 200, 220}, {128, 128, 128}},
                                   500, 30, 3);
}

// A model trained on other samples, ready for evaluation.
ZORVSEColorModel trainedModel() {
    // Training alone is not enough here: the inverses are refreshed as the last step because the
    // tests hand the model straight to assignCluster and updateModel.
    ZORVSEColorModel model;
    initModel(colourtest::blobSamples({{30, 30, 30}, {170, 60, 50}, {100, 190, 200}}, 200, 35, 11),
              model, 10);
    model.setInverseCovariance();
    return model;
}

class ModelUpdate : public ::testing::Test {
  protected:
    // Runs after a failed expectation too, so the allocation failure switched on by one test
    // cannot leak into the next.
    void TearDown() override { seams::reset(); }
    colourtest::MarkerStateGuard state_;
};

TEST_F(ModelUpdate, EachComponentTakesTheStatisticsOfItsAssignedSamples) {
    ZORVSEColorModel model = trainedModel();
    const auto samples = mixedSamples();
    std::vector<int32_t> labels;
    // The labels have to be taken before updateModel runs, since the update overwrites the
    // parameters that assignCluster works from. The expected statistics thus rest on the old
    // model's assignment.
    for (const pixelVal& s : samples) labels.push_back(model.assignCluster(s));
    const ZORVSEColorModel before = model;

    updateModel(samples, model);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto stats = colourtest::statsOf(samples, labels, k);
        // A component that won no sample has no statistics to compare with, so the check is only
        // that its weight stayed as it was.
        if (stats.count > 0)
            EXPECT_TRUE(colourtest::componentMatches(model, k, stats));
        else
            EXPECT_EQ(model.m_weight[k], before.m_weight[k]);
    }
}

TEST_F(ModelUpdate, OnlyActiveComponentTakesEverySample) {
    ZORVSEColorModel model = colourtest::modelOf(
        {{0, Component{1.0, {100, 100, 100}, {900, 0, 0, 0, 900, 0, 0, 0, 900}}}});
    // Taken before the update; components 1 to 4 sit at indices 0 to 3, hence others[k - 1] below.
    const ComponentSnapshot others[] = {{model, 1}, {model, 2}, {model, 3}, {model, 4}};
    const auto samples = mixedSamples();
    updateModel(samples, model);
    EXPECT_TRUE(colourtest::componentMatches(
        model, 0, colourtest::statsOf(samples, std::vector<int32_t>(samples.size(), 0), 0)));
    EXPECT_EQ(model.m_weight[0], 1.0);
    for (int k = 1; k < 5; ++k) EXPECT_TRUE(ComponentSnapshot(model, k) == others[k - 1]) << k;
}

TEST_F(ModelUpdate, TwinComponentsLowerTakesAllAndHigherKeepsItsWeight) {
    // Equal weight, mean and covariance give both components the same density for every sample, so
    // each assignment is a tie and goes to the lower index. Component 1 rises from 0.5 to 1.0
    // while component 2 keeps 0.5, which makes the 1.5 below.
    const Component twin{0.5, {100, 100, 100}, {400, 0, 0, 0, 400, 0, 0, 0, 400}};
    ZORVSEColorModel model = colourtest::modelOf({{1, twin}, {2, twin}});
    const ComponentSnapshot higher(model, 2);
    updateModel(mixedSamples(), model);
    EXPECT_EQ(model.m_weight[1], 1.0);
    EXPECT_TRUE(ComponentSnapshot(model, 2) == higher);
    EXPECT_EQ(model.m_weight[1] + model.m_weight[2], 1.5);  // weights may sum past 1
}

TEST_F(ModelUpdate, FillerSamplesGiveZeroCovarianceThatIsRegularisedNext) {
    ZORVSEColorModel model = trainedModel();
    // Five identical samples all land in the same component, so its weight is 5/5, its mean is the
    // sample itself and every deviation from that mean is zero.
    const std::vector<pixelVal> fillers(5, kFillerSample);
    const int k = model.assignCluster(kFillerSample);
    updateModel(fillers, model);
    EXPECT_EQ(model.m_weight[k], 1.0);
    EXPECT_EQ(model.m_mean[k][0], 10.0);
    for (int e = 0; e < 9; ++e) EXPECT_EQ(model.m_covariance[k][e], 0.0) << e;
    EXPECT_EQ(model.m_determinant[k], 0.0);
    // A zero matrix has no inverse, so this call must first make the covariance invertible. An
    // inverse entry of 10 is what a diagonal of 0.1 gives.
    model.setInverseCovariance();
    EXPECT_DOUBLE_EQ(model.m_inverseCovariance[k][0], 10.0);
}

TEST_F(ModelUpdate, ResultIsTheSameForAnyThreadCountAndRepeat) {
    const ZORVSEColorModel start = trainedModel();
    const auto samples = mixedSamples();
    const int defaultThreads = maxThreads();
    std::vector<ZORVSEColorModel> results;
    // 1, 3 and 8 vary the thread count, and the second 8 checks that a repeat gives the same
    // result. Floating-point sums depend on the order of addition, so bitwise equality requires an
    // order that does not follow the thread count.
    for (const int threads : {1, 8, 3, 8}) {
        setMaxThreads(threads);
        ZORVSEColorModel model = start;
        updateModel(samples, model);
        results.push_back(model);
    }
    setMaxThreads(defaultThreads);
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_TRUE(colourtest::sameBits(results[0], results[i])) << i;
}

TEST_F(ModelUpdate, EmptySampleSetOnlyRefreshesDeterminants) {
    ZORVSEColorModel model = trainedModel();
    // Changing the covariance makes the stored determinant stale, so that a refresh becomes
    // visible in the comparison.
    model.m_covariance[2][0] *= 2.0;
    ZORVSEColorModel expected = model;
    expected.setDeterminant();
    updateModel({}, model);
    EXPECT_TRUE(colourtest::sameBits(model, expected));
}

TEST_F(ModelUpdate, LabelBufferFailureIsLoggedAndLeavesModelUnchanged) {
    ZORVSEColorModel model = trainedModel();
    const ZORVSEColorModel before = model;
    // Set only after the model is trained, so the failure falls within the update.
    seams::failAllocations = true;
    LogCapture log;
    updateModel(mixedSamples(), model);
    EXPECT_TRUE(colourtest::sameBits(model, before));
    EXPECT_TRUE(log.hasPrefix("E/Error: updateModel: "));
}

TEST_F(ModelUpdate, FourArgumentFormUpdatesForegroundThenBackground) {
    const auto fg = mixedSamples();
    const auto bg = colourtest::blobSamples({{240, 240, 240}, {10, 10, 10}}, 100, 5, 5);
    ZORVSEColorModel fgModel = trainedModel(), bgModel = trainedModel();
    // Copied before the joint call changes both models in place; the separate updates must start
    // from the same state.
    ZORVSEColorModel fgAlone = fgModel, bgAlone = bgModel;
    updateModel(fg, bg, fgModel, bgModel);
    updateModel(fg, fgAlone);
    updateModel(bg, bgAlone);
    EXPECT_TRUE(colourtest::sameBits(fgModel, fgAlone));
    EXPECT_TRUE(colourtest::sameBits(bgModel, bgAlone));
}

}  // namespace
