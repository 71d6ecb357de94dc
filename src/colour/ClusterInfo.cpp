/*
 * Turns a labelled sample set into per-cluster running sums, and those into the weight, mean and
 * covariance of each mixture component. The constructor scans the samples once; estimateComponents
 * needs only the sums.
 */
#include "ClusterInfo.h"

ClusterInfo::ClusterInfo(std::vector<int32_t> labels, std::vector<pixelVal> samples) {
    for (int j = 0; j < kClusters; ++j) {
        count[j] = 0;
        for (int r = 0; r < 3; ++r) sum[r][j] = 0.0;
        for (int e = 0; e < 9; ++e) sumProduct[e][j] = 0.0;
    }
    // The shorter vector bounds the scan, so neither is read past its end.
    const size_t n = samples.size() < labels.size() ? samples.size() : labels.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t j = labels[i];
        if (j < 0 || j >= kClusters) continue;
        const double x[3] = {samples[i].ch0, samples[i].ch1, samples[i].ch2};
        count[j] += 1;
        for (int r = 0; r < 3; ++r) {
            sum[r][j] += x[r];
            for (int s = 0; s < 3; ++s) sumProduct[r * 3 + s][j] += x[r] * x[s];
        }
    }
}

void estimateComponents(const ClusterInfo& info, size_t sampleCount, ZORVSEColorModel& model) {
    const double invN = 1.0 / static_cast<double>(sampleCount);
    for (int k = 0; k < ClusterInfo::kClusters; ++k) {
        const int32_t c = info.count[k];
        // Skipping an empty cluster also avoids dividing by its zero count.
        if (c == 0) continue;
        const double invC = 1.0 / c;
        model.m_weight[k] = c * invN;
        for (int r = 0; r < 3; ++r) model.m_mean[k][r] = invC * info.sum[r][k];
        // Needs the mean stored just above: values 1 and 3 give 10/2 - 2*2 = 1.
        for (int r = 0; r < 3; ++r)
            for (int s = 0; s < 3; ++s)
                model.m_covariance[k][r * 3 + s] =
                    invC * info.sumProduct[r * 3 + s][k] - model.m_mean[k][r] * model.m_mean[k][s];
    }
}
