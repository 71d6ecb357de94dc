/*
 * Judges from a cut's labels whether the object crosses the frame on a box with three ringless
 * sides, names the sides that keep their band for a second cut, and picks between the two cuts by
 * separation.
 */
#include "ZORVSEFrameBox.h"

#include <algorithm>

#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

namespace {

int sideCount(int sides) {
    int n = 0;
    for (int bit = kSideLeft; bit <= kSideBottom; bit <<= 1) n += (sides & bit) != 0 ? 1 : 0;
    return n;
}

}  // namespace

double frameLineShare(const IplImage* labels, const BoxLabels& box, int side) {
    int held = 0, count = 0;
    if (side == kSideLeft || side == kSideRight) {
        const int x = side == kSideLeft ? box.x0 : box.x1;
        for (int y = box.y0; y <= box.y1; ++y, ++count)
            held += isObjectLabel(ZORV_Row(labels, y)[x]) ? 1 : 0;
    } else {
        const unsigned char* row = ZORV_Row(labels, side == kSideTop ? box.y0 : box.y1);
        for (int x = box.x0; x <= box.x1; ++x, ++count) held += isObjectLabel(row[x]) ? 1 : 0;
    }
    return count > 0 ? static_cast<double>(held) / count : 0.0;
}

bool objectLeavesThroughFrame(const IplImage* labels, const BoxLabels& box) {
    const int ringless = ringlessSides(box);
    // With all four sides ringless, frameBoxBandSides would return 0 and the second cut would have
    // no band.
    if (sideCount(ringless) != 3) return false;
    for (int side = kSideLeft; side <= kSideBottom; side <<= 1)
        if ((ringless & side) != 0 && frameLineShare(labels, box, side) > kFrameLineShare)
            return true;
    return false;
}

int frameBoxBandSides(const BoxLabels& box) {
    return kAllSides & ~ringlessSides(box);
}

bool frameCutWins(double bandSeparation, double frameSeparation) {
    // The clamp keeps the threshold from going negative: for a band separation of -1, a frame
    // separation of -2 loses to 0, though it would beat -2.2.
    return frameSeparation > kFrameSeparationGain * std::max(bandSeparation, 0.0);
}
