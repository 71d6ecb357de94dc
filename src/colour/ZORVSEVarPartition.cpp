// Divisive choice of five starting centres: split the group with the largest
// squared error per member at the mean of its most varying value.
#include <cstddef>
#include <vector>

#include "ZORVSEAlternativeInit.h"

// Direction (0 to 2) of the latest split; a varPartition call without samples leaves it as it was.
int g_maxVarDir = 0;

namespace {

constexpr int kCentres = 5;

double value(const pixelVal& x, int d) {
    return d == 0 ? x.ch0 : d == 1 ? x.ch1 : x.ch2;
}

}  // namespace

double distSq(pixelVal a, pixelVal b) {
    const double d0 = a.ch0 - b.ch0, d1 = a.ch1 - b.ch1, d2 = a.ch2 - b.ch2;
    return d0 * d0 + d1 * d1 + d2 * d2;
}

pixelVal findMean(const std::vector<pixelVal>& samples) {
    pixelVal mean{0.0, 0.0, 0.0};
    // Avoids dividing by zero; an empty group has its mean at the origin.
    if (samples.empty()) return mean;
    for (const pixelVal& x : samples) {
        mean.ch0 += x.ch0;
        mean.ch1 += x.ch1;
        mean.ch2 += x.ch2;
    }
    const double n = static_cast<double>(samples.size());
    mean.ch0 /= n;
    mean.ch1 /= n;
    mean.ch2 /= n;
    return mean;
}

double findSSE(const std::vector<pixelVal>& samples) {
    if (samples.empty()) return 0.0;
    const pixelVal mean = findMean(samples);
    double sse = 0.0;
    for (const pixelVal& x : samples) sse += distSq(mean, x);
    return sse;
}

// Appends to lower and upper without clearing them, so callers pass empty vectors to get just this
// split.
void varPartition(const std::vector<pixelVal>& samples, std::vector<pixelVal>& lower,
                  std::vector<pixelVal>& upper) {
    if (samples.empty()) return;
    const double n = static_cast<double>(samples.size());
    int dir = 0;
    // Starting below zero lets a direction win even when all variances are 0. The strict
    // comparison keeps the lower index on ties.
    double split = 0.0, largest = -1.0;
    for (int d = 0; d < 3; ++d) {
        double sum = 0.0, sumSq = 0.0;
        for (const pixelVal& x : samples) {
            sum += value(x, d);
            sumSq += value(x, d) * value(x, d);
        }
        const double mean = sum / n;
        // Mean of the squares minus square of the mean: 2, 4, 6 give 56/3 - 16, about 2.67.
        const double variance = sumSq / n - mean * mean;
        if (variance > largest) {
            largest = variance;
            dir = d;
            split = mean;
        }
    }
    g_maxVarDir = dir;
    // Values equal to the mean go up: 1, 2, 9 split at 4 into {1, 2} and {9}, while identical
    // samples all land in upper and leave lower empty.
    for (const pixelVal& x : samples) (value(x, dir) < split ? lower : upper).push_back(x);
}

void varParInit(const std::vector<pixelVal>& samples, double** centres) {
    std::vector<std::vector<pixelVal>> groups{samples};
    std::vector<double> costs{findSSE(samples)};
    // Each round replaces one group with two, so four rounds turn the single starting group into
    // five.
    for (int split = 0; split < kCentres - 1; ++split) {
        size_t chosen = 0;
        double largest = -1.0;
        for (size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].empty()) continue;
            // Dividing by the size favours spread over population: an error of 30 over 10 members
            // (3) is split before 100 over 50 (2).
            const double perMember = costs[g] / static_cast<double>(groups[g].size());
            if (perMember > largest) {
                largest = perMember;
                chosen = g;
            }
        }
        std::vector<pixelVal> lower, upper;
        varPartition(groups[chosen], lower, upper);
        // Both lists are erased and extended in step, so costs[g] stays the error of groups[g].
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(chosen));
        costs.erase(costs.begin() + static_cast<std::ptrdiff_t>(chosen));
        costs.push_back(findSSE(lower));
        groups.push_back(std::move(lower));
        costs.push_back(findSSE(upper));
        groups.push_back(std::move(upper));
    }
    // The caller supplies five rows with room for three doubles each. A group left empty gives a
    // centre at the origin.
    for (int k = 0; k < kCentres; ++k) {
        const pixelVal mean = findMean(groups[k]);
        centres[k][0] = mean.ch0;
        centres[k][1] = mean.ch1;
        centres[k][2] = mean.ch2;
    }
}
