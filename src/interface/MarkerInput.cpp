// The gesture: stroke points and the marker image.
#include <algorithm>
#include <cstdint>

#include "EntryGuard.h"
#include "GestureCancel.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSEMarker.h"
#include "ZORVSEStages.h"
#include "ZORVSE_Lib.h"

// Takes in the host's gesture and holds it for the next request: stroke points go into
// currentStroke, and the mark codes become the 8-bit g_markerImage that processSegment or
// cutOutImage works from. Both entry points drop the earlier input before they check the new one,
// and return 0 whether they accept or refuse, so a refusal shows only in the log. A picture must
// be loaded first, since its size bounds both.
extern "C" int setCurrentMarkerVector(int count, int32_t* values) {
    return guardedCall("setCurrentMarkerVector", 0, [&] {
        std::vector<int32_t>& points = ZORVSEMarker::currentStroke.points;
        points.clear();
        const int32_t w = ZORVSEMarker::m_originalWidth;
        const int32_t h = ZORVSEMarker::m_originalHeight;
        if (count < 0 || (count > 0 && values == nullptr)) {
            ZORV_REFUSE("setCurrentMarkerVector", "invalid point array (count %d, values %p)",
                        count, static_cast<void*>(values));
            return 0;
        }
        // std::clamp below needs its lower bound no greater than its upper, so w and h must be at
        // least 1.
        if (ZORVSEMarker::m_originalImage == nullptr || w <= 0 || h <= 0) {
            ZORV_REFUSE("setCurrentMarkerVector", "no source picture loaded");
            return 0;
        }
        points.reserve(static_cast<size_t>(count));
        // Values are x, y pairs; an unpaired last one is skipped, so count 5 stores two points.
        for (int k = 0; k + 1 < count; k += 2) {
            const int32_t x = std::clamp(values[k], 0, w - 1);
            const int32_t y = std::clamp(values[k + 1], 0, h - 1);
            // The host's own array is corrected too: on a picture 100 wide, x = 120 becomes 99 in
            // both places.
            values[k] = x;
            values[k + 1] = y;
            points.push_back(x);
            points.push_back(y);
        }
        return 0;
    });
}

extern "C" int setMarkerImage(int width, int height, const int32_t* marks, int strokeType) {
    return guardedCall("setMarkerImage", 0, [&] {
        ZORV_Stage("marker image");
        // An unconsumed marker image is replaced, and a refused one leaves none.
        ZORV_ReleaseImage(&g_markerImage);
        // Ended before the checks, so that after a refusal cancelGesture finds nothing in
        // progress.
        endGesture();
        if (!ZORV_CheckImageSize(width, height, "setMarkerImage", 164)) {
            ZORV_REFUSE("setMarkerImage", "invalid marker size %d x %d", width, height);
            return 0;
        }
        if (ZORVSEMarker::m_originalImage == nullptr) {
            ZORV_REFUSE("setMarkerImage", "no source picture loaded");
            return 0;
        }
        if (width != ZORVSEMarker::m_originalWidth || height != ZORVSEMarker::m_originalHeight) {
            ZORV_REFUSE("setMarkerImage", "marker size %d x %d differs from the picture's %d x %d",
                        width, height, ZORVSEMarker::m_originalWidth,
                        ZORVSEMarker::m_originalHeight);
            return 0;
        }
        if (marks == nullptr) {
            ZORV_REFUSE("setMarkerImage", "null marker buffer");
            return 0;
        }
        IplImage* narrow = ZORV_CreateMask(width, height, "setMarkerImage", 173);
        if (narrow == nullptr) return 0;
        // A header over the host's buffer: no copy, not owned, never written.
        IplImage view;
        cvInitImageHeader(&view, cvSize(width, height), IPL_DEPTH_32S, 1);
        // The row step of width * 4 bytes requires tightly packed rows.
        cvSetData(&view, const_cast<int32_t*>(marks), width * 4);
        cvConvertScale(&view, narrow, 1.0, 0.0);  // saturates to 0 .. 255
        g_markerImage = narrow;
        ZORVSEMarker::currentStroke.strokeType = strokeType;
        // Armed only once the marker is in place; every refusal has returned by now.
        armGesture();
        return 0;
    });
}
