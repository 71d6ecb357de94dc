/*
 * Evaluates the five-component Gaussian mixture and keeps the cached terms that its densities
 * depend on. Weights and covariances feed setDeterminant, whose determinants feed
 * setInverseCovariance; the densities then read the cached inverse and normaliser. The grey-scale
 * densities bypass that cache and work from the covariance directly. Cluster assignment compares
 * component densities, while the compactness test looks at weights, means and determinants.
 */
#include "ZORVSEColorModel.h"

#include <cassert>
#include <cmath>

#include "ZORVSEMarker.h"

namespace {

constexpr int K = ZORVSEColorModel::kComponents;

// A covariance whose determinant does not exceed this (2^-52, the double
// epsilon) is treated as singular and regularised before inversion.
constexpr double kSingularDeterminant = 2.220446049250313e-16;

// Two components are "far apart" when their means are 100 or more apart.
constexpr double kCompactSquaredDistance = 10000.0;
constexpr double kSignificantWeight = 0.05;
constexpr double kDominantWeight = 0.35;
constexpr double kTightDeterminant = 1.0;

// Cofactor expansion along the first row of a row-major 3x3 matrix.
double determinant3(const double c[9]) {
    return c[0] * (c[4] * c[8] - c[5] * c[7]) + c[1] * (c[5] * c[6] - c[3] * c[8]) +
           c[2] * (c[3] * c[7] - c[4] * c[6]);
}

// inv = adj(c) / det, row-major.
void invert3(const double c[9], double det, double inv[9]) {
    const double r = 1.0 / det;
    // The entries are cofactors in transposed order, so inv[1] holds the cofactor of c[3], not of
    // c[1].
    inv[0] = r * (c[4] * c[8] - c[5] * c[7]);
    inv[1] = r * (c[2] * c[7] - c[1] * c[8]);
    inv[2] = r * (c[1] * c[5] - c[2] * c[4]);
    inv[3] = r * (c[5] * c[6] - c[3] * c[8]);
    inv[4] = r * (c[0] * c[8] - c[2] * c[6]);
    inv[5] = r * (c[2] * c[3] - c[0] * c[5]);
    inv[6] = r * (c[3] * c[7] - c[4] * c[6]);
    inv[7] = r * (c[1] * c[6] - c[0] * c[7]);
    inv[8] = r * (c[0] * c[4] - c[1] * c[3]);
}

}  // namespace

ZORVSEColorModel::ZORVSEColorModel() {
    for (int k = 0; k < K; ++k) {
        m_weight[k] = 0.0;
        for (int r = 0; r < 3; ++r) m_mean[k][r] = 0.0;
        for (int e = 0; e < 9; ++e) m_covariance[k][e] = 0.0;
    }
    // With every weight zero, both calls take their switched-off branch, which fills the
    // determinant, normaliser and inverse fields not set above.
    setDeterminant();
    setInverseCovariance();
}

double ZORVSEColorModel::gaussianProb(int k, pixelVal x) const {
    assert(k >= 0 && k < K);
    // Also covers an active component whose determinant is exactly zero: setDeterminant leaves its
    // normaliser at an older value, which must not be used here.
    if (m_determinant[k] == 0.0) return 0.0;
    const double d0 = x.ch0 - m_mean[k][0];
    const double d1 = x.ch1 - m_mean[k][1];
    const double d2 = x.ch2 - m_mean[k][2];
    const double* a = m_inverseCovariance[k];
    // q = d' A d, formed as the row vector t = d' A first.
    const double t0 = d0 * a[0] + d1 * a[3] + d2 * a[6];
    const double t1 = d0 * a[1] + d1 * a[4] + d2 * a[7];
    const double t2 = d0 * a[2] + d1 * a[5] + d2 * a[8];
    const double q = t0 * d0 + t1 * d1 + t2 * d2;
    return std::exp(-0.5 * q) * m_invSqrtDeterminant[k];
}

double ZORVSEColorModel::GMMProb(pixelVal x) const {
    double p = 0.0;
    for (int k = 0; k < K; ++k) p += m_weight[k] * gaussianProb(k, x);
    return p;
}

double ZORVSEColorModel::gaussianProbGreyScale(int k, pixelVal x) const {
    assert(k >= 0 && k < K);
    const double v = m_covariance[k][0];
    // Guards the division and the square root below. The variance comes straight from
    // m_covariance, so any noise that setInverseCovariance added to the diagonal counts here too.
    if (!(v > 0.0)) return 0.0;
    const double e = x.ch0 - m_mean[k][0];
    return std::exp(-0.5 * e * e / v) / std::sqrt(v);
}

double ZORVSEColorModel::GMMProbGreyScale(pixelVal x) const {
    double p = 0.0;
    for (int k = 0; k < K; ++k) p += m_weight[k] * gaussianProbGreyScale(k, x);
    return p;
}

void ZORVSEColorModel::setDeterminant() {
    for (int k = 0; k < K; ++k) {
        if (m_weight[k] > 0.0) {
            const double det = determinant3(m_covariance[k]);
            m_determinant[k] = det;
            if (det != 0.0) m_invSqrtDeterminant[k] = 1.0 / std::sqrt(det);
        } else {
            m_determinant[k] = 0.0;
            m_invSqrtDeterminant[k] = 0.0;
        }
    }
}

void ZORVSEColorModel::setInverseCovariance() {
    double noise = ZORVSEMarker::m_noiseLevel;
    // A step that is not positive would never make a singular covariance
    // invertible: the level kept between model phases stands in for it.
    if (!(noise > 0.0)) noise = ZORVSEMarker::kDefaultNoiseLevel;
    // Regularising changes m_covariance itself, so the determinant and normaliser are recomputed
    // with it and all three stay consistent with the inverse.
    for (int k = 0; k < K; ++k) {
        double* inv = m_inverseCovariance[k];
        if (!(m_weight[k] > 0.0)) {
            for (int e = 0; e < 9; ++e) inv[e] = 0.0;
            continue;
        }
        double* c = m_covariance[k];
        // An all-zero covariance with a noise of 0.1 becomes 0.1 on the diagonal after one pass;
        // its determinant of 0.001 exceeds the limit and the loop ends.
        while (m_determinant[k] <= kSingularDeterminant) {
            c[0] += noise;
            c[4] += noise;
            c[8] += noise;
            const double det = determinant3(c);
            m_determinant[k] = det;
            if (det != 0.0) m_invSqrtDeterminant[k] = 1.0 / std::sqrt(det);
        }
        invert3(c, m_determinant[k], inv);
    }
}

int ZORVSEColorModel::assignCluster(pixelVal x) const {
    int best = 0;
    double bestProb = gaussianProb(0, x);
    for (int k = 1; k < K; ++k) {
        const double p = gaussianProb(k, x);
        // The strict comparison keeps the lower index on a tie, and component 0 when every density
        // is zero.
        if (p > bestProb) {
            bestProb = p;
            best = k;
        }
    }
    return best;
}

int ZORVSEColorModel::colorModelCriteria() const {
    // Stays at -1 when fewer than two components pass the weight limit, so the distance test below
    // then returns 1.
    float largest = -1.0f;
    for (int i = 0; i < K - 1; ++i) {
        if (!(m_weight[i] > kSignificantWeight)) continue;
        for (int j = i + 1; j < K; ++j) {
            if (!(m_weight[j] > kSignificantWeight)) continue;
            const double d0 = m_mean[i][0] - m_mean[j][0];
            const double d1 = m_mean[i][1] - m_mean[j][1];
            const double d2 = m_mean[i][2] - m_mean[j][2];
            const float s = static_cast<float>(d0 * d0 + d1 * d1 + d2 * d2);
            if (s > largest) largest = s;
        }
    }
    // Means (0, 0, 0) and (60, 80, 0) give 3600 + 6400 = 10000, which is not below the limit, so
    // the determinants decide.
    if (largest < kCompactSquaredDistance) return 1;

    int dominant = 0;
    int tight = 0;
    for (int k = 0; k < K; ++k) {
        if (!(m_weight[k] > kDominantWeight)) continue;
        ++dominant;
        if (m_determinant[k] < kTightDeterminant) ++tight;
    }
    // Without the check for at least one dominant component, zero tight out of zero dominant would
    // count as compact.
    return (dominant > 0 && tight == dominant) ? 1 : 0;
}
