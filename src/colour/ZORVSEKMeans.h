// Five-way Lloyd k-means over three-valued samples, with a deterministic
// k-means++ seeding and an assignment step split over four POSIX threads.
//
// The sample matrix is n rows of three doubles (ch0, ch1, ch2), row-major.
#pragma once

#include <cstdint>

// Fixed shape of the clustering.
constexpr int kKMeansClusters = 5;
constexpr int kKMeansThreads = 4;

// What one assignment thread reads and writes during one pass. The thread
// writes only labels[begin, end) of its quarter and its own column
// (index `thread`) of the partial results; everything else is read only.
struct kMeansThreadArg {
    const double* data;     // n x 3 sample matrix
    const double* centres;  // 5 x 3 centres, fixed during the pass
    int32_t* labels;        // n cluster indices
    int32_t n;
    // sums[(cluster * 4 + thread) * 3 + r]: sum of value r of the samples the
    // thread assigned to the cluster.
    double* sums;
    double* counts;  // counts[cluster * 4 + thread]
    double* errors;  // errors[thread]: sum of the winning squared distances
    int32_t thread;  // 0..3
};

// Chooses k seed indices into the n samples by k-means++: the first from
// seededDraw(n), every further one with probability proportional to the
// squared distance to the nearest seed so far, drawing seededDraw(sum of
// those distances, truncated). Draws are scaled by 2^-31. The result depends
// only on the samples; the process-wide generator is not used, so several
// trainings may run at once. With n < 1 every seed is 0.
void chooseCentersKMeanspp(const double* data, int n, int k, int32_t* seeds);

// Thread entry: assigns samples [thread*q, thread*q + q) to their nearest
// centre (ties to the lower index), with q = n / 4; thread 3 takes [3q, n).
// Adds each sample into its cluster's partial sums. Returns null.
void* findMinDistance(void* arg);

// Clusters the n samples into 5 groups and writes each sample's cluster to
// labels. Passes stop when the total squared error changes by at most
// `tolerance` from the previous pass, or after `maxIterations` passes. An
// empty cluster keeps its centre and takes back the sample that seeded it.
// Each pass runs four threads; a thread that cannot be started has its
// quarter assigned on the calling thread. Does nothing for n < 1.
void k_means(const double* data, int32_t* labels, int n, double tolerance, int maxIterations);
