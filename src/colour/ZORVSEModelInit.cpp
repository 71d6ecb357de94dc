/*
 * Trains colour models from hard clusters. The samples are flattened into a row-major matrix,
 * k_means labels each row, and the labels together with the samples yield the component estimates,
 * after which the determinants are refreshed. A set below the training minimum leaves its model
 * untouched.
 */
#include <cstdint>
#include <vector>

#include "ClusterInfo.h"
#include "ZORVSEColorTraining.h"
#include "ZORVSEKMeans.h"

namespace {

// The driver's k-means: run until the total error repeats exactly, at most
// ten passes.
constexpr double kKMeansTolerance = 0.0;
constexpr int kKMeansMaxIterations = 10;

}  // namespace

void initModelWithKmeansZORV(const std::vector<pixelVal>& samples, ZORVSEColorModel& model) {
    const size_t n = samples.size();
    if (n < kMinTrainingSamples) return;

    std::vector<double> matrix(3 * n);
    for (size_t i = 0; i < n; ++i) {
        matrix[3 * i + 0] = samples[i].ch0;
        matrix[3 * i + 1] = samples[i].ch1;
        matrix[3 * i + 2] = samples[i].ch2;
    }
    std::vector<int32_t> labels(n);
    k_means(matrix.data(), labels.data(), static_cast<int>(n), kKMeansTolerance,
            kKMeansMaxIterations);

    const ClusterInfo info(std::move(labels), samples);
    estimateComponents(info, n, model);
    model.setDeterminant();
}

// The iteration count is ignored; the constants above alone bound the passes.
void initModel(const std::vector<pixelVal>& samples, ZORVSEColorModel& model, int /*iterations*/) {
    initModelWithKmeansZORV(samples, model);
}

// Keep these calls sequential: k_means re-seeds the process-wide random generator.
void initModel(const std::vector<pixelVal>& fgSamples, const std::vector<pixelVal>& bgSamples,
               ZORVSEColorModel& fgModel, ZORVSEColorModel& bgModel, int iterations) {
    initModel(fgSamples, fgModel, iterations);
    initModel(bgSamples, bgModel, iterations);
}
