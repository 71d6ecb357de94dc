#include "ZORVSEFramePair.h"

#include "ZORVSEFrameBox.h"

int framePairSide(const IplImage* labels, const BoxLabels& box) {
    const int ringless = ringlessSides(box);
    int sides = 0, best = 0;
    double bestShare = -1.0;
    for (int side = kSideLeft; side <= kSideBottom; side <<= 1) {
        if ((ringless & side) == 0) continue;
        ++sides;
        const double share = frameLineShare(labels, box, side);
        if (share <= kFramePairShare) return 0;
        if (share > bestShare) {
            bestShare = share;
            best = side;
        }
    }
    return sides == 2 ? best : 0;
}

bool framePairCutWins(float firstScore, float secondScore) {
    // Each comparison with an undefined (NaN) score is false.
    return secondScore - firstScore > kFramePairGain;
}
