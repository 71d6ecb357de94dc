// The early result: the working cut raised to the picture before the
// full-resolution edge cut, for a host that shows it while that cut runs.
#include <opencv2/core/core_c.h>

#include <cassert>
#include <cstdint>
#include <vector>

#include "ZORVSEBandLayout.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEMarker.h"
#include "ZORVSETeam.h"

IplImage* ZORVSEHybrid::earlyResultMask(const IplImage* mask) const {
    assert(mask != nullptr && mask->nChannels == 1);
    const int W = ZORVSEMarker::m_originalWidth, H = ZORVSEMarker::m_originalHeight;
    IplImage* early = ZORV_CreateMask(W, H, "earlyResult", 1);
    if (early == nullptr) return nullptr;
    // The same nearest-neighbour maps as the upscaling of the final result.
    const std::vector<int32_t> columnOf = nearestSourceMap(mask->width, W);
    const std::vector<int32_t> rowOf = nearestSourceMap(mask->height, H);
    parallelFor(teamFor(int64_t{W} * H, kGrainCheap), 0, H, [&](int y) {
        const unsigned char* in = ZORV_Row(mask, rowOf[y]);
        unsigned char* out = ZORV_Row(early, y);
        for (int x = 0; x < W; ++x) out[x] = in[columnOf[x]] != 0 ? 255 : 0;
    });
    mergeWithPrevious(early);
    keepUnmarkedPixels(early);
    return early;
}

void ZORVSEHybrid::offerEarlyResult(const IplImage* mask) {
    if (!m_earlyResultSink || cancelSegmentation() == 1) return;
    IplImage* early = earlyResultMask(mask);
    if (early == nullptr) return;  // the allocation layer has logged it
    try {
        m_earlyResultSink(early);
    } catch (...) {
        cvReleaseImage(&early);
        throw;
    }
    cvReleaseImage(&early);
}
