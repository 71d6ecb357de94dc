// Colour-model training with OpenCV's k-means as the clustering step.
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "ClusterInfo.h"
#include "ZORVSEAlternativeInit.h"
#include "ZORVSEColorTraining.h"

namespace {

constexpr int kKMeansPasses = 10;

}  // namespace

// Turns hard cluster labels into a starting model: the samples go into a matrix with one row each,
// cv::kmeans labels the rows, and estimateComponents works from those labels. With fewer samples
// than components the model is left exactly as it was.
void initModelWithKmeans(const std::vector<pixelVal>& samples, ZORVSEColorModel& model) {
    const size_t n = samples.size();
    // cv::kmeans needs at least as many samples as clusters.
    if (n < static_cast<size_t>(ZORVSEColorModel::kComponents)) return;
    // cv::kmeans takes single-precision data, so the doubles are narrowed for the clustering only;
    // ClusterInfo below still receives the original samples.
    cv::Mat data(static_cast<int>(n), 3, CV_32F);
    for (size_t i = 0; i < n; ++i) {
        float* row = data.ptr<float>(static_cast<int>(i));
        row[0] = static_cast<float>(samples[i].ch0);
        row[1] = static_cast<float>(samples[i].ch1);
        row[2] = static_cast<float>(samples[i].ch2);
    }
    cv::Mat labels;
    cv::kmeans(data, ZORVSEColorModel::kComponents, labels,
               cv::TermCriteria(cv::TermCriteria::COUNT, kKMeansPasses, 0.0), 0,
               cv::KMEANS_PP_CENTERS);
    std::vector<int32_t> clusters(n);
    for (size_t i = 0; i < n; ++i) clusters[i] = labels.at<int32_t>(static_cast<int>(i));
    // The label vector is moved away here, so the sample count must come from n afterwards.
    const ClusterInfo info(std::move(clusters), samples);
    estimateComponents(info, n, model);
    model.setDeterminant();
}

// The two trainings are independent: a set that is too small leaves its own model unchanged while
// the other is still trained.
void initModelWithKmeans(const std::vector<pixelVal>& firstSamples,
                         const std::vector<pixelVal>& secondSamples, ZORVSEColorModel& firstModel,
                         ZORVSEColorModel& secondModel) {
    initModelWithKmeans(firstSamples, firstModel);
    initModelWithKmeans(secondSamples, secondModel);
}
