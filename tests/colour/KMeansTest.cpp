// The k-means++ seeding, the four-thread assignment pass and the k-means loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ColourTestSupport.h"
#include "SeededDraw.h"
#include "TestSeams.h"
#include "ZORVSEKMeans.h"

namespace {

constexpr int K = kKMeansClusters;
constexpr int T = kKMeansThreads;

std::vector<double> matrixOf(const std::vector<pixelVal>& samples) {
    std::vector<double> m;
    for (const pixelVal& s : samples) m.insert(m.end(), {s.ch0, s.ch1, s.ch2});
    return m;
}

// Five separate blobs and one extra sample, so the count is not a multiple
// of four.
std::vector<pixelVal> blobs() {
    auto s = colourtest::blobSamples(
        {{30, 40, 50}, {200, 60, 90}, {120, 220, 180}, {230, 230, 20}, {60, 160, 240}}, 60, 12);
    s.push_back({128, 128, 128});
    return s;
}

// The assignment thread that owns sample i: quarters of n / 4 samples, the
// last thread taking the remainder.
int quarterOf(int i, int n) {
    const int q = n / T;
    return q == 0 ? T - 1 : std::min(i / q, T - 1);
}

class KMeans : public ::testing::Test {
  protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }
    int passes() const { return seams::threadStartAttempts / T; }
};

TEST_F(KMeans, AssignmentThreadsCoverEverySampleOnce) {
    const int sizes[] = {1, 3, 4, 5, 7, 8, 13};
    const double centres[K * 3] = {0, 0, 0, 2, 0, 0, 4, 0, 0, 6, 0, 0, 8, 0, 0};
    for (const int n : sizes) {
        SCOPED_TRACE(n);
        std::vector<double> data;
        for (int i = 0; i < n; ++i) data.insert(data.end(), {double(i), 0, 0});
        std::vector<int32_t> labels(n, -1);
        std::vector<int> owner(n, -1);
        std::vector<double> sums(K * T * 3, 0.0), counts(K * T, 0.0), errors(T, 0.0);
        for (int t = 0; t < T; ++t) {
            kMeansThreadArg arg{data.data(), centres,       labels.data(), n,
                                sums.data(), counts.data(), errors.data(), t};
            findMinDistance(&arg);
            double threadCount = 0.0;
            for (int j = 0; j < K; ++j) threadCount += counts[j * T + t];
            for (int i = 0; i < n; ++i)
                if (labels[i] != -1 && owner[i] == -1) owner[i] = t;
            EXPECT_EQ(threadCount, std::count(owner.begin(), owner.end(), t));
        }
        for (int i = 0; i < n; ++i) EXPECT_EQ(owner[i], quarterOf(i, n)) << i;
        if (n == 7) {
            EXPECT_EQ(owner, (std::vector<int>{0, 1, 2, 3, 3, 3, 3}));
        }
        // Sample i = (i, 0, 0) is nearest to centre i/2 (ties to the lower),
        // capped at the last centre.
        for (int i = 0; i < n; ++i) EXPECT_EQ(labels[i], std::min(i / 2, K - 1)) << i;
    }
}

TEST_F(KMeans, SeedingIsAFunctionOfTheSamples) {
    // Five samples at A and one at B: once a seed sits in one group, the next
    // draw must land on the other, and the rest find no distance left.
    std::vector<double> data =
        matrixOf({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {90, 80, 70}});
    int32_t seeds[K], again[K];
    chooseCentersKMeanspp(data.data(), 6, K, seeds);
    srand(12345);
    (void)rand();
    chooseCentersKMeanspp(data.data(), 6, K, again);
    EXPECT_TRUE(std::equal(seeds, seeds + K, again));

    EXPECT_EQ(seeds[0], static_cast<int32_t>((6 * 4.656612873077393e-10) * seededDraw(6)));
    EXPECT_NE(seeds[0] == 5, seeds[1] == 5);
    for (int c = 2; c < K; ++c) EXPECT_EQ(seeds[c], 0) << c;
}

#ifdef __GLIBC__
// The seeding's draws are those the C library's generator made before it
// stopped using it, so the clusters (and every cut) stay as they were.
TEST(SeededDraw, IsTheFirstRandAfterSrand) {
    std::vector<unsigned> seeds = {0u,      1u,          2u,          6u,          127773u,
                                   127774u, 2147483646u, 2147483647u, 2147483648u, 4294967295u};
    for (unsigned s = 12345u, i = 0; i < 2000; ++i) seeds.push_back(s = s * 2654435761u + 40503u);
    for (unsigned seed : seeds) {
        srand(seed);
        ASSERT_EQ(seededDraw(seed), rand()) << seed;
    }
}
#endif

TEST_F(KMeans, FiveIdenticalSamplesEndInClustersZeroAndFour) {
    std::vector<double> data = matrixOf(std::vector<pixelVal>(5, pixelVal{10, 20, 30}));
    std::vector<int32_t> labels(5, -1);
    k_means(data.data(), labels.data(), 5, 0.0, 10);
    // All go to cluster 0; sample 0 seeds the empty clusters 1..4 and ends in 4.
    EXPECT_EQ(labels, (std::vector<int32_t>{4, 0, 0, 0, 0}));
    EXPECT_EQ(passes(), 2);  // the second pass repeats the error 0
}

// Sequential Lloyd iteration with the same seeding, partial sums and stop
// rule; records how many passes it ran.
std::vector<int32_t> referenceKMeans(const std::vector<double>& data, double tolerance,
                                     int maxIterations, int& passes) {
    const int n = static_cast<int>(data.size() / 3);
    int32_t seeds[K];
    chooseCentersKMeanspp(data.data(), n, K, seeds);
    double centre[K][3];
    for (int j = 0; j < K; ++j)
        for (int r = 0; r < 3; ++r) centre[j][r] = data[3 * seeds[j] + r];
    std::vector<int32_t> labels(n);
    double previous = DBL_MAX;
    for (passes = 1;; ++passes) {
        double sums[K][T][3] = {}, counts[K][T] = {}, errors[T] = {};
        for (int i = 0; i < n; ++i) {
            const int t = quarterOf(i, n);
            const double* x = &data[3 * i];
            int best = 0;
            double bestD = DBL_MAX;
            for (int j = 0; j < K; ++j) {
                const double d0 = x[0] - centre[j][0], d1 = x[1] - centre[j][1],
                             d2 = x[2] - centre[j][2];
                const double d = d0 * d0 + d1 * d1 + d2 * d2;
                if (d < bestD) bestD = d, best = j;
            }
            labels[i] = best;
            for (int r = 0; r < 3; ++r) sums[best][t][r] += x[r];
            counts[best][t] += 1.0;
            errors[t] += bestD;
        }
        double error = 0.0;
        for (int t = 0; t < T; ++t) error += errors[t];
        for (int j = 0; j < K; ++j) {
            double c = 0.0;
            for (int t = 0; t < T; ++t) c += counts[j][t];
            for (int r = 0; r < 3; ++r) {
                double total = 0.0;
                for (int t = 0; t < T; ++t) total += sums[j][t][r];
                if (c > 0) centre[j][r] = total / c;
            }
            if (c == 0) labels[seeds[j]] = j;
        }
        if (std::fabs(error - previous) <= tolerance || passes >= maxIterations) break;
        previous = error;
    }
    return labels;
}

TEST_F(KMeans, MatchesSequentialLloydAndStopsWhenErrorRepeats) {
    const std::vector<double> data = matrixOf(blobs());
    const int n = static_cast<int>(data.size() / 3);
    struct Case {
        const char* name;
        double tolerance;
        int maxIterations;
    };
    const Case cases[] = {
        {"driver settings", 0.0, 10},
        {"pass cap", 0.0, 2},
        {"huge tolerance stops after one pass", DBL_MAX, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int expectedPasses = 0;
        const auto expected = referenceKMeans(data, c.tolerance, c.maxIterations, expectedPasses);
        seams::reset();
        std::vector<int32_t> labels(n, -1);
        k_means(data.data(), labels.data(), n, c.tolerance, c.maxIterations);
        EXPECT_EQ(labels, expected);
        EXPECT_EQ(passes(), expectedPasses);
    }
    // The driver's run converges by a repeated error, not by the cap.
    int driverPasses = 0;
    referenceKMeans(data, 0.0, 10, driverPasses);
    EXPECT_GT(driverPasses, 2);
    EXPECT_LT(driverPasses, 10);
}

TEST_F(KMeans, ThreadThatCannotStartHasItsQuarterDoneByCaller) {
    const std::vector<double> data = matrixOf(blobs());
    const int n = static_cast<int>(data.size() / 3);
    std::vector<int32_t> expected(n, -1);
    k_means(data.data(), expected.data(), n, 0.0, 10);
    for (const unsigned mask : {0x4u, 0x1u, 0xFu}) {
        SCOPED_TRACE(mask);
        seams::reset();
        seams::failingThreadMask = mask;
        std::vector<int32_t> labels(n, -1);
        k_means(data.data(), labels.data(), n, 0.0, 10);
        EXPECT_EQ(labels, expected);
    }
}

}  // namespace
