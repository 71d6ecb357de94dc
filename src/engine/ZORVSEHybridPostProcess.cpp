// The result mask after the cut: cleaned up by the kind of gesture, then
// merged with the previous result, so that a gesture changes the shown mask
// only inside its own working region and only in its own direction.
#include <algorithm>
#include <cstdint>

#include "MaskRows.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"

void ZORVSEHybrid::postProcess(IplImage* result) {
    if (result == nullptr) return;
    switch (ZORVSEMarker::currentStroke.strokeType) {
        case STROKE_LOOP_ADD:
            postProcessForLoop(result);
            break;
        case STROKE_BRUSH_FG:
        case STROKE_BRUSH_BG:
            postProcessForStroke(result);
            break;
        default:
            break;  // a removing outline is not cleaned up
    }
    mergeWithPrevious(result);
}

void ZORVSEHybrid::mergeWithPrevious(IplImage* mask) const {
    const IplImage* prev = ZORVSEMarker::m_prevResult;
    if (prev == nullptr || mask == nullptr) return;
    if (prev->width != mask->width || prev->height != mask->height) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR,
                      "postProcess: previous result %d x %d does not match the mask %d x %d",
                      prev->width, prev->height, mask->width, mask->height);
        return;
    }
    // The working region in mask pixels, scaled and truncated in single precision.
    const float f = g_imageResizeFactor;
    const int left = static_cast<int>(static_cast<float>(ZORVSEMarker::m_xMinBBox) * f);
    const int top = static_cast<int>(static_cast<float>(ZORVSEMarker::m_yMinBBox) * f);
    const int x1 =
        std::min(mask->width, left + static_cast<int>(static_cast<float>(m_boundWidth) * f));
    const int y1 =
        std::min(mask->height, top + static_cast<int>(static_cast<float>(m_boundHeight) * f));
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    // The one value a gesture may bring in; everywhere else the previous result stays.
    const unsigned char brought = isAddingStroke(ZORVSEMarker::currentStroke.strokeType) ? 255 : 0;

    for (int y = 0; y < mask->height; ++y) {
        const uint8_t* before = ZORV_Row(prev, y);
        uint8_t* out = ZORV_Row(mask, y);
        if (y < y0 || y >= y1 || x0 >= x1) {
            maskrows::copyDiffering(out, before, 0, mask->width);
            continue;
        }
        maskrows::copyDiffering(out, before, 0, x0);
        maskrows::keepValueElseCopy(out, before, brought, x0, x1);
        maskrows::copyDiffering(out, before, x1, mask->width);
    }
}
