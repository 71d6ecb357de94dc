#include "ZORVSEFrameSide.h"

#include "ZORVSEFrameBox.h"

bool objectLeavesThroughLoneSide(const IplImage* labels, const BoxLabels& box) {
    const int ringless = ringlessSides(box);
    const bool lone = ringless == kSideLeft || ringless == kSideTop || ringless == kSideRight ||
                      ringless == kSideBottom;
    return lone && frameLineShare(labels, box, ringless) > kLoneSideShare;
}
