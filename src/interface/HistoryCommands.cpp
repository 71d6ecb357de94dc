// Stepping through the mask history from the host.
#include <cstdint>

#include "EntryGuard.h"
#include "Requests.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSEPaintMemory.h"
#include "ZORVSE_Lib.h"

namespace {

// The history step `step` (undo or redo), then the mask it shows, or the
// plain picture when it shows none (the mask buffer is then untouched), then
// the end-of-request steps.
void runHistoryStep(const char* function, IplImage* (*step)(), uint32_t* preview,
                    uint8_t* mask) {
    if (preview == nullptr || mask == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: null buffer (preview %p, mask %p)",
                      function, static_cast<void*>(preview), static_cast<void*>(mask));
        return;
    }
    if (ZORVSEMarker::m_originalImage == nullptr) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: no source picture loaded", function);
        return;
    }
    guardedCall(function, [&] {
        ZORV_ReleaseImage(&g_resultMask);
        g_resultMask = step();
        if (g_resultMask != nullptr) {
            loadMaskImageInfo(mask);
            loadBlendedImageInfo(preview);
        } else {
            copySourceImage(preview);
        }
    });
    guardedCall(function, [] { finishRequest(false); });
}

}  // namespace

extern "C" void undo(uint32_t* preview, uint8_t* mask) {
    forgetPaint();
    runHistoryStep("undo", &ZORVSEManageUndoRedo::undo, preview, mask);
}

extern "C" void redo(uint32_t* preview, uint8_t* mask) {
    forgetPaint();
    runHistoryStep("redo", &ZORVSEManageUndoRedo::redo, preview, mask);
}

extern "C" int canUndo(void) {
    return ZORVSEManageUndoRedo::canUndo();
}

extern "C" int canRedo(void) {
    return ZORVSEManageUndoRedo::canRedo();
}
