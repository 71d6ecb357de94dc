// The result mask after the cut: cleaned up by the kind of gesture, then
// merged with the previous result, so that a gesture changes the shown mask
// only inside its own working region and only in its own direction.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "MaskRows.h"
#include "ZORVSEBandLayout.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPaintMemory.h"
#include "ZORVSESpeckFill.h"
#include "ZORVSEStrokePaint.h"
#include "ZORVSETeam.h"

void ZORVSEHybrid::postProcess(IplImage* result) {
    if (result == nullptr) return;
    switch (ZORVSEMarker::currentStroke.strokeType) {
        case STROKE_LOOP_ADD:
            postProcessForLoop(result);
            fillSpecksInRegion(result);
            break;
        case STROKE_BRUSH_FG:
        case STROKE_BRUSH_BG:
            postProcessForStroke(result);
            break;
        default:
            break;  // a removing outline is not cleaned up
    }
    mergeWithPrevious(result);
    keepUnmarkedPixels(result);
    const int32_t strokeType = ZORVSEMarker::currentStroke.strokeType;
    keepRememberedPaint(result, ZORVSEMarker::m_prevResult, strokeType);
    keepPaintedPixels(result, m_gestureMarks, strokeType);
    rememberPaint(m_gestureMarks, strokeType);
}

void ZORVSEHybrid::fillSpecksInRegion(IplImage* mask) const {
    const Span columns =
        regionSpan(ZORVSEMarker::m_xMinBBox, m_boundWidth, m_imageWidth, mask->width);
    const Span rows =
        regionSpan(ZORVSEMarker::m_yMinBBox, m_boundHeight, m_imageHeight, mask->height);
    fillEnclosedSpecks(mask, m_gestureMarks, {columns.begin, rows.begin, columns.end, rows.end});
}

ZORVSEHybrid::Span ZORVSEHybrid::regionSpan(int start, int length, int working, int full) {
    const float f = g_imageResizeFactor;
    if (f > 1.0f && working >= 1 && working <= 65535 && full > working) {
        // The mask's pixels whose nearest-neighbour source, in the upscaling
        // that made the mask, lies inside the region. Scaling the region's
        // edges instead can miss a line on either side by one, and a gesture
        // would then change a line of the mask outside its region.
        const std::vector<int32_t> source = nearestSourceMap(working, full);
        const auto first = [&](int w) {
            return static_cast<int>(std::lower_bound(source.begin(), source.end(), w) -
                                    source.begin());
        };
        return {first(start), first(start + length)};
    }
    // The region scaled and truncated in single precision.
    const int begin = static_cast<int>(static_cast<float>(start) * f);
    const int end = std::min(full, begin + static_cast<int>(static_cast<float>(length) * f));
    return {std::max(0, begin), end};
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
    const Span columns =
        regionSpan(ZORVSEMarker::m_xMinBBox, m_boundWidth, m_imageWidth, mask->width);
    const Span rows =
        regionSpan(ZORVSEMarker::m_yMinBBox, m_boundHeight, m_imageHeight, mask->height);
    const int x0 = columns.begin, x1 = columns.end, y0 = rows.begin, y1 = rows.end;
    // The one value a gesture may bring in; everywhere else the previous result stays.
    const unsigned char brought = isAddingStroke(ZORVSEMarker::currentStroke.strokeType) ? 255 : 0;

    const int w = mask->width, h = mask->height;
    parallelFor(teamFor(int64_t{w} * h, kGrainCheap), 0, h, [&](int y) {
        const uint8_t* before = ZORV_Row(prev, y);
        uint8_t* out = ZORV_Row(mask, y);
        if (y < y0 || y >= y1 || x0 >= x1) {
            maskrows::copyDiffering(out, before, 0, w);
            return;
        }
        maskrows::copyDiffering(out, before, 0, x0);
        maskrows::keepValueElseCopy(out, before, brought, x0, x1);
        maskrows::copyDiffering(out, before, x1, w);
    });
}

void ZORVSEHybrid::keepUnmarkedPixels(IplImage* mask) const {
    const IplImage* marks = m_gestureMarks;
    if (marks == nullptr || mask == nullptr) return;
    if (marks->width != mask->width || marks->height != mask->height) return;
    const IplImage* prev = ZORVSEMarker::m_prevResult;
    if (prev != nullptr && (prev->width != mask->width || prev->height != mask->height))
        prev = nullptr;  // mergeWithPrevious has said so
    const int w = mask->width, h = mask->height;
    parallelFor(teamFor(int64_t{w} * h, kGrainCheap), 0, h, [&](int y) {
        const uint8_t* m = ZORV_Row(marks, y);
        uint8_t* out = ZORV_Row(mask, y);
        // Branch-free selects, so that both loops run on vectors.
        if (prev != nullptr) {
            const uint8_t* before = ZORV_Row(prev, y);
            for (int x = 0; x < w; ++x) out[x] = m[x] == LABEL_UNKNOWN ? before[x] : out[x];
        } else {
            for (int x = 0; x < w; ++x) out[x] = m[x] == LABEL_UNKNOWN ? 0 : out[x];
        }
    });
}
