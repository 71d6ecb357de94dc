// Soft expectation-maximisation refinement of a colour model.
#include <cstddef>
#include <vector>

#include "ZORVSEColorModel.h"
#include "ZORVSEColorTraining.h"

// Starts from the parameters the model already holds. The first E-step evaluates them before
// anything here refreshes the determinants or inverses, so both must be current on entry.
void ZORVSEColorModel::EM(std::vector<pixelVal> samples, int iterations) {
    constexpr int K = kComponents;
    const size_t n = samples.size();
    if (n < kMinTrainingSamples) return;
    std::vector<double> resp;  // 5 per sample, sample-major
    for (int it = 0; it < iterations; ++it) {
        // E-step.
        resp.assign(K * n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            const double p = GMMProb(samples[i]);
            // Written as a negation so that NaN is skipped too. A skipped sample keeps its zero
            // row but still counts in n, so with 10 of 100 skipped the weights sum to about 0.9.
            if (!(p > 0.0)) continue;
            const double inv = 1.0 / p;
            // The component's share of the sample: weight 0.4 and density 0.02 under a mixture
            // value of 0.01 give 0.8.
            for (int k = 0; k < K; ++k)
                resp[K * i + k] = m_weight[k] * inv * gaussianProb(k, samples[i]);
        }
        // M-step, component by component.
        for (int k = 0; k < K; ++k) {
            double nk = 0.0, mean[3] = {0.0, 0.0, 0.0};
            for (size_t i = 0; i < n; ++i) {
                const double r = resp[K * i + k];
                nk += r;
                mean[0] += r * samples[i].ch0;
                mean[1] += r * samples[i].ch1;
                mean[2] += r * samples[i].ch2;
            }
            m_weight[k] = nk * (1.0 / static_cast<double>(n));
            for (double& m : mean)
                if (nk > 0.0) m /= nk;
            double cov[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
            // Needs a second sweep, because the deviations are taken from the finished new mean.
            for (size_t i = 0; i < n; ++i) {
                const double r = resp[K * i + k];
                const double d[3] = {samples[i].ch0 - mean[0], samples[i].ch1 - mean[1],
                                     samples[i].ch2 - mean[2]};
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) cov[3 * a + b] += r * d[a] * d[b];
            }
            for (int e = 0; e < 9; ++e) m_covariance[k][e] = nk > 0.0 ? cov[e] / nk : cov[e];
            for (int c = 0; c < 3; ++c) m_mean[k][c] = mean[c];
        }
        // The next E-step evaluates the model just estimated.
        setDeterminant();
        setInverseCovariance();
    }
    // With no passes the loop never reaches its refresh, so the derived values are brought up to
    // date here.
    if (iterations <= 0) {
        setDeterminant();
        setInverseCovariance();
    }
}
