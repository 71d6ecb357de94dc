/*
 * Tests whether the object crosses a box's only ringless side, and measures how much a second cut
 * adds away from a given side. The added pixels become runs joined into components; a component
 * touching the box's outermost line on that side is left out whole, and the rest is divided by the
 * first cut's object size.
 */
#include "ZORVSEFrameSide.h"

#include <cstdint>
#include <vector>

#include "RunComponents.h"
#include "ZORVSEFrameBox.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"

bool objectLeavesThroughLoneSide(const IplImage* labels, const BoxLabels& box) {
    const int ringless = ringlessSides(box);
    // Comparing with single bits rejects both 0 and combinations, so the mask can serve as the
    // side below.
    const bool lone = ringless == kSideLeft || ringless == kSideTop || ringless == kSideRight ||
                      ringless == kSideBottom;
    return lone && frameLineShare(labels, box, ringless) > kLoneSideShare;
}

namespace {

// Runs of the pixels `second` holds as object and `first` does not; counts
// the object of `first` on the way.
int64_t addedRuns(const IplImage* second, const IplImage* first, RunComponents& runs) {
    int64_t firstObject = 0;
    runs.clear();
    for (int y = 0; y < second->height; ++y) {
        const unsigned char* a = ZORV_Row(first, y);
        const unsigned char* b = ZORV_Row(second, y);
        int start = -1;
        // The extra step at x == width closes a run that reaches the last column: pixels 2 and 3
        // of a 4-wide row give [2, 4).
        for (int x = 0; x <= second->width; ++x) {
            const bool added = x < second->width && isObjectLabel(b[x]) && !isObjectLabel(a[x]);
            if (x < second->width && isObjectLabel(a[x])) ++firstObject;
            if (added && start < 0) start = x;
            if (!added && start >= 0) {
                runs.addRun(start, x, 1);
                start = -1;
            }
        }
        runs.endRow();
    }
    return firstObject;
}

}  // namespace

double farGainShare(const IplImage* second, const IplImage* first, const BoxLabels& box,
                    int side) {
    RunComponents runs;
    const int64_t firstObject = addedRuns(second, first, runs);
    if (firstObject == 0) return 0.0;
    const int32_t count = runs.label();
    std::vector<uint8_t> reaches(static_cast<size_t>(count), 0);
    if (side == kSideLeft || side == kSideRight) {
        const int x = side == kSideLeft ? box.x0 : box.x1;
        for (int y = box.y0; y <= box.y1; ++y) {
            const int32_t r = runs.runAt(x, y);
            if (r >= 0) reaches[runs.component(r)] = 1;
        }
    } else {
        const int y = side == kSideTop ? box.y0 : box.y1;
        for (int32_t r = runs.rowBegin(y); r < runs.rowEnd(y); ++r)
            if (runs.run(r).x1 > box.x0 && runs.run(r).x0 <= box.x1)
                reaches[runs.component(r)] = 1;
    }
    int64_t far = 0;
    for (int32_t c = 0; c < count; ++c)
        if (reaches[c] == 0) far += runs.sizes()[c];
    // This can exceed 1: 300 far pixels over a first object of 200 give 1.5.
    return static_cast<double>(far) / static_cast<double>(firstObject);
}
