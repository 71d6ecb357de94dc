#include "ZORVSEKMeans.h"

#include <pthread.h>

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "SeededDraw.h"

namespace {

constexpr int K = kKMeansClusters;
constexpr int T = kKMeansThreads;

// A draw is 0 .. 2^31-1; this maps it onto [0, 1).
constexpr double kRandScale = 4.656612873077393e-10;  // 2^-31

double squaredDistance(const double* a, const double* b) {
    const double d0 = a[0] - b[0];
    const double d1 = a[1] - b[1];
    const double d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// The generator seed for a distance sum: its integer part, reduced modulo
// 2^32 so that sums beyond the range of unsigned stay well defined.
unsigned seedFromSum(double sum) {
    if (!std::isfinite(sum) || sum < 0.0) return 0u;
    return static_cast<unsigned>(std::fmod(std::trunc(sum), 4294967296.0));
}

// Index whose share of the distance mass contains t: the first i with
// D[i] >= t after subtracting the earlier D; the last sample when the scan
// falls through.
int pickByDistance(const std::vector<double>& D, double t) {
    const int n = static_cast<int>(D.size());
    if (n < 2) return 0;
    for (int i = 0; i < n - 1; ++i) {
        if (D[i] >= t) return i;
        t -= D[i];
    }
    return n - 1;
}

}  // namespace

void chooseCentersKMeanspp(const double* data, int n, int k, int32_t* seeds) {
    if (k <= 0) return;
    if (n < 1) {
        for (int c = 0; c < k; ++c) seeds[c] = 0;
        return;
    }
    std::vector<double> D(static_cast<size_t>(n));

    seeds[0] = static_cast<int32_t>((n * kRandScale) * seededDraw(static_cast<unsigned>(n)));
    assert(seeds[0] >= 0 && seeds[0] < n);

    double S = 0.0;
    const double* first = data + 3 * static_cast<size_t>(seeds[0]);
    for (int i = 0; i < n; ++i) {
        D[i] = squaredDistance(data + 3 * static_cast<size_t>(i), first);
        S += D[i];
    }

    for (int c = 1; c < k; ++c) {
        const double t = (S * kRandScale) * seededDraw(seedFromSum(S));
        seeds[c] = pickByDistance(D, t);
        const double* seed = data + 3 * static_cast<size_t>(seeds[c]);
        S = 0.0;
        for (int i = 0; i < n; ++i) {
            const double d = squaredDistance(data + 3 * static_cast<size_t>(i), seed);
            if (d < D[i]) D[i] = d;
            S += D[i];
        }
    }
}

void* findMinDistance(void* argument) {
    const kMeansThreadArg& arg = *static_cast<const kMeansThreadArg*>(argument);
    const int q = arg.n / T;
    const int begin = arg.thread * q;
    const int end = arg.thread == T - 1 ? arg.n : begin + q;

    // The thread's column is gathered into locals and written back once, so
    // the four threads do not contend for the cache lines they share.
    double sums[K][3], counts[K];
    for (int j = 0; j < K; ++j) {
        for (int r = 0; r < 3; ++r) sums[j][r] = arg.sums[(j * T + arg.thread) * 3 + r];
        counts[j] = arg.counts[j * T + arg.thread];
    }
    double error = arg.errors[arg.thread];

    for (int i = begin; i < end; ++i) {
        const double* x = arg.data + 3 * static_cast<size_t>(i);
        int best = 0;
        double bestDistance = DBL_MAX;
        for (int j = 0; j < K; ++j) {
            const double d = squaredDistance(x, arg.centres + 3 * j);
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        arg.labels[i] = best;
        sums[best][0] += x[0];
        sums[best][1] += x[1];
        sums[best][2] += x[2];
        counts[best] += 1.0;
        error += bestDistance;
    }

    for (int j = 0; j < K; ++j) {
        for (int r = 0; r < 3; ++r) arg.sums[(j * T + arg.thread) * 3 + r] = sums[j][r];
        arg.counts[j * T + arg.thread] = counts[j];
    }
    arg.errors[arg.thread] = error;
    return nullptr;
}

namespace {

// One assignment pass over all samples on four threads. A thread that
// cannot be created has its quarter done here, so every sample is assigned.
void assignAll(kMeansThreadArg (&args)[T]) {
    pthread_t threads[T];
    bool started[T];
    for (int t = 0; t < T; ++t) {
        started[t] = pthread_create(&threads[t], nullptr, findMinDistance, &args[t]) == 0;
        if (!started[t]) findMinDistance(&args[t]);
    }
    for (int t = 0; t < T; ++t)
        if (started[t]) pthread_join(threads[t], nullptr);
}

}  // namespace

void k_means(const double* data, int32_t* labels, int n, double tolerance, int maxIterations) {
    if (n < 1) return;
    int32_t seeds[K];
    chooseCentersKMeanspp(data, n, K, seeds);

    double centres[K][3];
    for (int j = 0; j < K; ++j)
        for (int r = 0; r < 3; ++r) centres[j][r] = data[3 * static_cast<size_t>(seeds[j]) + r];

    double totals[K][3];
    double counts[K];
    double partialSums[K * T * 3];
    double partialCounts[K * T];
    double partialErrors[T];

    kMeansThreadArg args[T];
    for (int t = 0; t < T; ++t)
        args[t] = {data, &centres[0][0], labels, n, partialSums, partialCounts, partialErrors, t};

    double previousError = DBL_MAX;
    int iteration = 0;
    for (;;) {
        for (int j = 0; j < K; ++j) {
            counts[j] = 0.0;
            for (int r = 0; r < 3; ++r) totals[j][r] = 0.0;
        }
        for (double& v : partialSums) v = 0.0;
        for (double& v : partialCounts) v = 0.0;
        for (double& v : partialErrors) v = 0.0;

        assignAll(args);

        // Reduce the per-thread partials in thread order.
        double error = 0.0;
        for (int j = 0; j < K; ++j)
            for (int t = 0; t < T; ++t) counts[j] += partialCounts[j * T + t];
        for (int t = 0; t < T; ++t) error += partialErrors[t];

        for (int j = 0; j < K; ++j) {
            for (int r = 0; r < 3; ++r) {
                for (int t = 0; t < T; ++t) totals[j][r] += partialSums[(j * T + t) * 3 + r];
                if (counts[j] > 0.0) centres[j][r] = totals[j][r] / counts[j];
            }
            if (!(counts[j] > 0.0)) labels[seeds[j]] = j;
        }

        ++iteration;
        if (std::fabs(error - previousError) <= tolerance || iteration >= maxIterations) break;
        previousError = error;
    }
}
