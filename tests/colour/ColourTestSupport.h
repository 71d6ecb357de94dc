// Small builders shared by the colour tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "ZORVSEColorModel.h"
#include "ZORVSEMarker.h"

// Compares channels exactly, with no tolerance, which suits colours taken from bytes because a
// double holds those whole numbers exactly. It sits in the global scope, outside colourtest, so
// that vector comparisons and EXPECT_EQ can find it.
inline bool operator==(const pixelVal& a, const pixelVal& b) {
    return a.ch0 == b.ch0 && a.ch1 == b.ch1 && a.ch2 == b.ch2;
}
// GoogleTest picks this overload up by name, so a failed comparison prints channel values instead
// of raw bytes.
inline void PrintTo(const pixelVal& x, std::ostream* out) {
    *out << "(" << x.ch0 << ", " << x.ch1 << ", " << x.ch2 << ")";
}

namespace colourtest {

// Plain inputs for one mixture component. The covariance is row-major, entry (r, c) at r * 3 + c,
// so the variances are at 0, 4 and 8.
struct Component {
    double weight;
    double mean[3];
    double covariance[9];
};

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Fills only the three primary fields. The determinant and inverse of component k stay stale until
// the caller recomputes them, as modelOf does.
inline void setComponent(ZORVSEColorModel& model, int k, const Component& c) {
    model.m_weight[k] = c.weight;
    std::memcpy(model.m_mean[k], c.mean, sizeof c.mean);
    std::memcpy(model.m_covariance[k], c.covariance, sizeof c.covariance);
}

// A model holding the given components (the rest stay off), with its
// determinants and inverses current.
inline ZORVSEColorModel modelOf(const std::vector<std::pair<int, Component>>& components) {
    ZORVSEColorModel model;
    for (const auto& [k, c] : components) setComponent(model, k, c);
    // Determinants first, then inverses, the same order trained models go through. The second call
    // may also rewrite m_covariance: a component with determinant 0 gets its diagonal raised.
    model.setDeterminant();
    model.setInverseCovariance();
    return model;
}

// Stricter than comparing values: each byte counts, derived determinants and inverses included,
// and 0.0 differs from -0.0.
inline bool sameBits(const ZORVSEColorModel& a, const ZORVSEColorModel& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Blobs of byte-valued samples around the given centres, from a fixed
// generator (raw mt19937 output, which the standard fixes).
inline std::vector<pixelVal> blobSamples(const std::vector<pixelVal>& centres, int perBlob,
                                         int spread, uint32_t seed = 7) {
    std::mt19937 gen(seed);
    auto jitter = [&](double c) {
        // The remainder is cast to int before spread is subtracted, because unsigned arithmetic
        // would wrap below zero. With spread 12, gen() % 25 gives 0..24, so the offset runs from
        // -12 to 12.
        const int v = static_cast<int>(c) + static_cast<int>(gen() % (2 * spread + 1)) - spread;
        // Clamping keeps samples in byte range: centre 20 with offset -30 gives -10, stored as 0.
        return static_cast<double>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    std::vector<pixelVal> samples;
    // Blobs are interleaved, so sample i belongs to centre i % centres.size(). The braces fix the
    // draw order to ch0, ch1, ch2, which keeps the sequence reproducible.
    for (int i = 0; i < perBlob; ++i)
        for (const pixelVal& c : centres)
            samples.push_back({jitter(c.ch0), jitter(c.ch1), jitter(c.ch2)});
    return samples;
}

// Restores the state-record fields the colour code reads.
class MarkerStateGuard {
  public:
    // Saves the fields before changing any. The image pointers are only remembered, not owned, so
    // a test that installs its own maps must release them itself.
    MarkerStateGuard()
        : noise_(ZORVSEMarker::m_noiseLevel),
          grey_(ZORVSEMarker::m_isGreyScale),
          texHor_(ZORVSEMarker::m_texHor),
          texVer_(ZORVSEMarker::m_texVer),
          x_(ZORVSEMarker::m_xMinBBox),
          y_(ZORVSEMarker::m_yMinBBox) {
        // Pins the level that the tests of zero covariances rely on when they expect 0.1 on the
        // diagonal.
        ZORVSEMarker::m_noiseLevel = 0.1;
    }
    ~MarkerStateGuard() {
        ZORVSEMarker::m_noiseLevel = noise_;
        ZORVSEMarker::m_isGreyScale = grey_;
        ZORVSEMarker::m_texHor = texHor_;
        ZORVSEMarker::m_texVer = texVer_;
        ZORVSEMarker::m_xMinBBox = x_;
        ZORVSEMarker::m_yMinBBox = y_;
    }

  private:
    double noise_;
    bool grey_;
    IplImage* texHor_;
    IplImage* texVer_;
    int32_t x_, y_;
};

}  // namespace colourtest

namespace colourtest {

// Weight, mean and biased covariance of the samples with the given label,
// computed directly (two passes) for comparison with the trained model.
struct Stats {
    double weight = 0.0;
    double mean[3] = {};
    double covariance[9] = {};
    int count = 0;
};
inline Stats statsOf(const std::vector<pixelVal>& samples, const std::vector<int32_t>& labels,
                     int k) {
    Stats s;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Reads labels[i] for each sample, so labels must be at least as long as samples.
        if (labels[i] != k) continue;
        ++s.count;
        s.mean[0] += samples[i].ch0, s.mean[1] += samples[i].ch1, s.mean[2] += samples[i].ch2;
    }
    // A label nobody carries returns all zeros, which also avoids dividing by zero below.
    if (s.count == 0) return s;
    for (double& m : s.mean) m /= s.count;
    // The second pass needs the finished means. Channel values 1 and 3 have mean 2 and deviations
    // -1 and 1, so the variance adds up to 1/2 + 1/2 = 1.
    for (size_t i = 0; i < samples.size(); ++i) {
        if (labels[i] != k) continue;
        const double d[3] = {samples[i].ch0 - s.mean[0], samples[i].ch1 - s.mean[1],
                             samples[i].ch2 - s.mean[2]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) s.covariance[r * 3 + c] += d[r] * d[c] / s.count;
    }
    s.weight = double(s.count) / samples.size();
    return s;
}

// Whether component k of the model holds the statistics s (to rounding).
inline ::testing::AssertionResult componentMatches(const ZORVSEColorModel& model, int k,
                                                   const Stats& s) {
    // The tolerance is absolute near zero and relative for large values: an expected 900 allows
    // about 9e-7. A NaN fails the comparison and so counts as a mismatch.
    auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * (1.0 + std::fabs(b)); };
    if (!close(model.m_weight[k], s.weight))
        return ::testing::AssertionFailure()
               << "weight " << model.m_weight[k] << " vs " << s.weight;
    for (int r = 0; r < 3; ++r)
        if (!close(model.m_mean[k][r], s.mean[r]))
            return ::testing::AssertionFailure() << "mean " << r;
    for (int e = 0; e < 9; ++e)
        if (!close(model.m_covariance[k][e], s.covariance[e]))
            return ::testing::AssertionFailure()
                   << "covariance " << e << ": " << model.m_covariance[k][e] << " vs "
                   << s.covariance[e];
    return ::testing::AssertionSuccess();
}

// Copies component k's fields, to check that training left it alone.
struct ComponentSnapshot {
    // All 24 values are doubles, so the struct has no padding and operator== can compare raw
    // memory.
    double weight, mean[3], covariance[9], determinant, invSqrt, inverse[9];
    ComponentSnapshot(const ZORVSEColorModel& m, int k)
        : weight(m.m_weight[k]),
          determinant(m.m_determinant[k]),
          invSqrt(m.m_invSqrtDeterminant[k]) {
        std::memcpy(mean, m.m_mean[k], sizeof mean);
        std::memcpy(covariance, m.m_covariance[k], sizeof covariance);
        std::memcpy(inverse, m.m_inverseCovariance[k], sizeof inverse);
    }
    bool operator==(const ComponentSnapshot& o) const {
        return std::memcmp(this, &o, sizeof o) == 0;
    }
};

}  // namespace colourtest
