// The direct touch-up: the user's definite marks applied straight onto the
// mask currently shown, without a cut.

#include <algorithm>
#include <cstdint>

#include "EntryGuard.h"
#include "GestureCancel.h"
#include "Requests.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSELabels.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPaintMemory.h"
#include "ZORVSEStages.h"
#include "ZORVSETeam.h"
#include "ZORVSE_Lib.h"

namespace {

constexpr unsigned char kObject = 255;
constexpr unsigned char kBackground = 0;

// The mask the touch-up starts from: the one shown, or all background when
// the history shows none. Null when it cannot be made.
IplImage* shownMaskOrEmpty(int width, int height) {
    if (IplImage* shown = ZORVSEManageUndoRedo::prevMask()) return shown;
    IplImage* empty = ZORV_CreateMask(width, height, "cutOutImage", 197);
    if (empty != nullptr) cvZero(empty);
    return empty;
}

// Definite foreground marks become object, definite background marks become
// background; every other code leaves the mask as it is. Each thread of the
// team takes one contiguous block of columns and walks it row by row.
void applyDefiniteMarks(const IplImage* marker, IplImage* mask) {
    const int w = mask->width, h = mask->height;
    parallelRegion(teamFor(int64_t{w} * h, kGrainCheap), [&](int t, int threads) {
        const int x0 = static_cast<int>(static_cast<int64_t>(w) * t / threads);
        const int x1 = static_cast<int>(static_cast<int64_t>(w) * (t + 1) / threads);
        for (int y = 0; y < h; ++y) {
            const unsigned char* marks = ZORV_Row(marker, y);
            unsigned char* out = ZORV_Row(mask, y);
            for (int x = x0; x < x1; ++x) {
                if (marks[x] == LABEL_FG)
                    out[x] = kObject;
                else if (marks[x] == LABEL_BG)
                    out[x] = kBackground;
            }
        }
    });
}

// Hands g_resultMask to the buffers the host gave; the plain picture when
// there is no mask to show.
void deliverShown(uint32_t* preview, uint8_t* mask) {
    if (g_resultMask == nullptr) {
        if (preview != nullptr) copySourceImage(preview);
        return;
    }
    if (mask != nullptr) loadMaskImageInfo(mask);
    if (preview != nullptr) loadBlendedImageInfo(preview);
}

void runTouchUp(uint32_t* preview, uint8_t* mask) {
    const int w = ZORVSEMarker::m_originalWidth, h = ZORVSEMarker::m_originalHeight;
    ZORV_ReleaseImage(&g_resultMask);
    if (g_markerImage == nullptr) {
        ZORV_REFUSE("cutOutImage",
                    "no marker image set since the last request; the current mask is delivered "
                    "unchanged");
        g_resultMask = ZORVSEManageUndoRedo::prevMask();
        deliverShown(preview, mask);
        return;
    }
    if (!ZORV_CheckImageSize(w, h, "cutOutImage", 197)) return;
    if (g_markerImage->width != w || g_markerImage->height != h) {
        ZORV_REFUSE("cutOutImage", "marker image of %d x %d does not match the %d x %d picture",
                    g_markerImage->width, g_markerImage->height, w, h);
        return;
    }
    g_resultMask = shownMaskOrEmpty(w, h);
    if (g_resultMask == nullptr) return;
    applyDefiniteMarks(g_markerImage, g_resultMask);
    ZORV_Stage("commit");
    // A gesture cancel (never a pending cancelSegmentation) still drops it.
    if (!commitGesture(false)) {
        ZORV_ReleaseImage(&g_resultMask);
        if (preview != nullptr) copySourceImage(preview);
        return;
    }
    ZORVSEManageUndoRedo::updateBitPlane(g_resultMask);
    deliverShown(preview, mask);
}

}  // namespace

extern "C" void cutOutImage(int /*width*/, int /*height*/, int /*stride*/, uint32_t* preview,
                            uint8_t* mask) {
    if (pHybrid == nullptr || ZORVSEMarker::m_originalImage == nullptr) {
        ZORV_REFUSE("cutOutImage", "no picture and engine ready");
        return;
    }
    forgetPaint();
    guardedCall("cutOutImage", [&] { runTouchUp(preview, mask); });
    guardedCall("cutOutImage", [] { finishRequest(false); });
}
