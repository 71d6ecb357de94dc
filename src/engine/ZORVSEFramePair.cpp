#include "ZORVSEFramePair.h"

#include <cmath>

#include "ZORVSEFrameBox.h"

int framePairBandSides(int pair, int k) {
    if (k == 0) return kAllSides & ~pair;
    // The lowest set bit is the first side in the order left, top, right, bottom.
    const int first = pair & -pair;
    return kAllSides & ~(k == 1 ? first : pair & ~first);
}

int framePairSides(const IplImage* labels, const BoxLabels& box) {
    const int ringless = ringlessSides(box);
    int sides = 0;
    for (int side = kSideLeft; side <= kSideBottom; side <<= 1) {
        if ((ringless & side) == 0) continue;
        ++sides;
        if (frameLineShare(labels, box, side) <= kFramePairShare) return 0;
    }
    return sides == 2 ? ringless : 0;
}

bool framePairSuspect(float firstScore) {
    return firstScore < kFramePairSuspectOutline;
}

bool framePairTrialLeads(float bestScore, float score) {
    return !std::isnan(score) && (std::isnan(bestScore) || score > bestScore);
}

bool framePairCutWins(float firstScore, float score) {
    // Each comparison with an undefined (NaN) score is false.
    return score - firstScore > kFramePairGain;
}
