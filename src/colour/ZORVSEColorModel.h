// Colour model of one side of the cut: a mixture of exactly five
// three-dimensional Gaussian components, held by value (no pointers).
//
// A sample is a pixelVal: the three channel values of a working pixel in the
// image's own order, or, for a grey picture, (grey value, horizontal texture,
// vertical texture). The model treats the three values alike.
//
// Calling order: training writes m_weight, m_mean and m_covariance and calls
// setDeterminant(); setInverseCovariance() must run before the next density
// evaluation. The density functions only read the precomputed inverse and
// normaliser, so they may run on many threads at once; nothing writes the
// model while they do.
#pragma once

#include <vector>

struct pixelVal {
    double ch0;  // first channel, or grey value
    double ch1;  // second channel, or horizontal texture
    double ch2;  // third channel, or vertical texture
};

class ZORVSEColorModel {
  public:
    static constexpr int kComponents = 5;  // every loop of the model runs over exactly five

    // Every field zero: no component is active.
    ZORVSEColorModel();

    // Density of component k at x without the (2*pi)^(-3/2) constant and
    // without the weight: exp(-0.5 * d' inv(C) d) / sqrt(det C). Zero when
    // the component's determinant is exactly 0.
    double gaussianProb(int k, pixelVal x) const;
    // Weighted mixture density, accumulated in component order; >= 0.
    double GMMProb(pixelVal x) const;

    // One-dimensional density on ch0 alone: exp(-0.5 e^2 / v) / sqrt(v) with
    // v the ch0 variance; 0 for a variance that is not positive.
    double gaussianProbGreyScale(int k, pixelVal x) const;
    double GMMProbGreyScale(pixelVal x) const;

    // Recomputes m_determinant and m_invSqrtDeterminant from the weights and
    // covariances. Switched-off components (weight <= 0) get 0 for both; a
    // zero determinant leaves the normaliser as it was.
    void setDeterminant();
    // Inverts every active covariance after regularising it in place: while
    // its determinant is <= 2^-52, ZORVSEMarker::m_noiseLevel (read once; 0.1
    // when it is not positive, which could never end the loop) is added to the
    // diagonal. Switched-off components get an all-zero inverse. Uses the
    // stored determinant, so setDeterminant() must have run since the
    // covariance last changed.
    void setInverseCovariance();

    // Soft expectation-maximisation refinement over the samples, `iterations`
    // times (none when <= 0): responsibilities w_k p_k(x) / p(x) (all 0 for a
    // sample with p(x) <= 0), then per component weight N_k / n, mean and
    // full covariance (about the new mean) weighted by them, divided by N_k
    // only when N_k > 0. The determinants and inverses are refreshed after
    // every re-estimation, so each step evaluates the model the previous one
    // produced; with no iteration they are refreshed once. Fewer than five
    // samples leave the model unchanged.
    void EM(std::vector<pixelVal> samples, int iterations);

    // Component with the largest unweighted density at x; ties and the
    // all-zero case go to the lower index.
    int assignCluster(pixelVal x) const;

    // Compactness test: 1 when every pair of components weighing more than
    // 0.05 has means within distance 100 (squared distance compared in single
    // precision), or else when at least one component weighs more than 0.35
    // and every such component has a determinant below 1; otherwise 0.
    int colorModelCriteria() const;

    double m_weight[kComponents];              // mixture weight; <= 0 switches the component off
    double m_mean[kComponents][3];             // ch0, ch1, ch2
    double m_covariance[kComponents][9];       // row-major 3x3: entry r*3+c
    double m_determinant[kComponents];         // of m_covariance[k]; 0 when switched off
    double m_invSqrtDeterminant[kComponents];  // 1/sqrt(m_determinant[k]); 0 when switched off
    // Row-major inverse of the (regularised) covariance; all zero when switched off.
    double m_inverseCovariance[kComponents][9];
};
