// Sufficient statistics of a five-way partition of samples: per cluster the
// sample count, the sum of each value and the sum of each product of two
// values. From these a component's weight, mean and maximum-likelihood
// covariance follow (estimateComponents).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZORVSEColorModel.h"

class ClusterInfo {
  public:
    static constexpr int kClusters = ZORVSEColorModel::kComponents;

    // Accumulates sample i into cluster labels[i], in sample order. The label
    // vector must be at least as long as the samples; samples without a label
    // and labels outside 0..4 are not counted.
    ClusterInfo(std::vector<int32_t> labels, std::vector<pixelVal> samples);

    int32_t count[kClusters];  // samples in each cluster
    double sum[3][kClusters];  // [value r][cluster]: sum of value r
    // [r*3+c][cluster]: sum of value r times value c. Both off-diagonal halves
    // are summed separately, so the matrix is exactly symmetric.
    double sumProduct[9][kClusters];
};

// Re-estimates every component whose cluster is not empty from the statistics
// of a partition of `sampleCount` samples: weight count/n, mean sum/count and
// the biased (divide-by-count) covariance. Empty clusters leave their
// component exactly as it was. Calls neither setDeterminant nor
// setInverseCovariance.
void estimateComponents(const ClusterInfo& info, size_t sampleCount, ZORVSEColorModel& model);
