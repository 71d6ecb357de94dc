// Segmentation requests: one interactive step, and the one-call box cut.
#include "Requests.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Delivery.h"
#include "EarlyResult.h"
#include "EntryGuard.h"
#include "ZORVSECancel.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSE_Lib.h"

namespace {

// Runs the engine on the gesture, refining the result shown unless a new cut
// was asked for; the new full-size result (0/255), or null when the cut was
// cancelled or timed out. A new cut also starts the estimates that the engine
// carries from cut to cut as on the picture's first one (as
// resetSegmentationInterface does), so that it gives what a first box gives.
IplImage* segmentGesture(IplImage* marker) {
    if (g_newCut) {
        ZORVSEMarker::m_noiseLevel = ZORVSEMarker::kDefaultNoiseLevel;
        ZORVSEMarker::m_isHomogenous = false;
    }
    pHybrid->setLabelImage(marker, g_newCut ? ZORVSEHybrid::PreviousResult::Ignore
                                            : ZORVSEHybrid::PreviousResult::Refine);
    const EarlyResultOffer early(*pHybrid);
    return pHybrid->segment();
}

// Shows the plain picture, when the request has a preview.
void showPlainPicture(uint32_t* preview) {
    if (preview != nullptr) copySourceImage(preview);
}

// A cancellation that arrives after the engine's work has ended: the new
// result is taken back out of the history, its outline is forgotten, and
// the request shows the plain picture, as a cancelled cut does.
void dropCancelledResult(uint32_t* preview, const ZORVSEManageUndoRedo::Position& before) {
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "Segmentation canceled due to timeout");
    ZORVSEManageUndoRedo::withdraw(before);
    releaseContourStorage();
    ZORV_ReleaseImage(&g_resultMask);
    showPlainPicture(preview);
}

// Delivers a new result. The outline is found and drawn first, and the host's
// buffers are written last, so that until then a cancellation can still
// leave them untouched: `before` (the history before the result's push, when
// the push can be taken back exactly) makes the delivery cancellable.
void deliverNewResult(uint32_t* preview, uint8_t* mask,
                      const ZORVSEManageUndoRedo::Position* before) {
    if (before != nullptr && ZORV_RequestCancelled()) {
        dropCancelledResult(preview, *before);
        return;
    }
    IplImage* outline = nullptr;
    CvPoint at = cvPoint(0, 0);
    if (preview != nullptr)
        outline = drawResultOutline(&at);
    else
        findResultOutline();
    if (before != nullptr && ZORV_RequestCancelled()) {
        ZORV_ReleaseImage(&outline);
        dropCancelledResult(preview, *before);
        return;
    }
    // From here on only the host's buffers are written: a few milliseconds.
    loadMaskImageInfo(mask);
    if (outline != nullptr) paintOutline(outline, at, preview);
    ZORV_ReleaseImage(&outline);
}

// The body of a request: segments the pending gesture, if any, and delivers
// the outcome: the mask and the outlined preview when there is a result,
// otherwise the plain picture and an untouched mask. A null preview (the box
// cut's, which the host never sees) is not painted, but the outline is still
// kept for fetch_path_array. The segmentation and the delivery of its result
// can be cancelled.
void runRequest(uint32_t* preview, uint8_t* mask) {
    if (g_markerImage != nullptr) {
        ZORVSECancelScope cancellable;
        const bool exact = ZORVSEManageUndoRedo::pushCanBeWithdrawn();
        const ZORVSEManageUndoRedo::Position before = ZORVSEManageUndoRedo::position();
        g_resultMask = segmentGesture(g_markerImage);
        if (g_resultMask == nullptr) {
            showPlainPicture(preview);
            return;
        }
        deliverNewResult(preview, mask, exact ? &before : nullptr);
        return;
    }
    if (g_resultMask == nullptr)
        showPlainPicture(preview);
    else if (preview != nullptr)
        loadBlendedImageInfo(preview);
    else
        findResultOutline();
}

// runRequest, then the end-of-request steps, which run even when the work
// itself failed. -1 when they tore the state down, otherwise 0.
int runRequestToEnd(uint32_t* preview, uint8_t* mask) {
    guardedCall("processSegment", [&] { runRequest(preview, mask); });
    return guardedCall("processSegment", 0, [] { return finishRequest(true) ? -1 : 0; });
}

// A box with inclusive corners, in picture pixels.
struct Rect {
    int x1, y1, x2, y2;
};

// Puts the corners in order and clips the box to a W x H picture. False when
// no pixel of it lies inside the picture.
bool normaliseRect(Rect& r, int width, int height) {
    if (r.x1 > r.x2) std::swap(r.x1, r.x2);
    if (r.y1 > r.y2) std::swap(r.y1, r.y2);
    r.x1 = std::max(r.x1, 0);
    r.y1 = std::max(r.y1, 0);
    r.x2 = std::min(r.x2, width - 1);
    r.y2 = std::min(r.y2, height - 1);
    return r.x1 <= r.x2 && r.y1 <= r.y2;
}

// The box's border as an outline stroke, clockwise from the top-left corner,
// each corner once: 2n points for n = (x2 - x1) + (y2 - y1).
std::vector<int32_t> boxOutline(const Rect& r) {
    std::vector<int32_t> points;
    points.reserve(4 * static_cast<size_t>((r.x2 - r.x1) + (r.y2 - r.y1)));
    auto add = [&](int x, int y) {
        points.push_back(x);
        points.push_back(y);
    };
    for (int x = r.x1; x < r.x2; ++x) add(x, r.y1);  // top, left to right
    for (int y = r.y1; y < r.y2; ++y) add(r.x2, y);  // right, downwards
    for (int x = r.x2; x > r.x1; --x) add(x, r.y2);  // bottom, right to left
    for (int y = r.y2; y > r.y1; --y) add(r.x1, y);  // left, upwards
    return points;
}

// The box request's marker image: probable foreground on the box, border
// included, and nothing elsewhere, with the adding outline type. It is made
// straight as bytes; the int32 marker setMarkerImage takes would cost four
// bytes per picture pixel more, for the same image.
bool setBoxMarker(const Rect& r, int width, int height) {
    ZORV_ReleaseImage(&g_markerImage);
    IplImage* marks = ZORV_CreateMask(width, height, "doSegmentationBB", 0);
    if (marks == nullptr) return false;
    cvZero(marks);
    cvSetImageROI(marks, cvRect(r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1));
    cvSet(marks, cvScalarAll(LABEL_PR_FG));
    cvResetImageROI(marks);
    g_markerImage = marks;
    ZORVSEMarker::currentStroke.strokeType = STROKE_LOOP_ADD;
    return true;
}

}  // namespace

bool finishRequest(bool keepExitStatusOnTeardown) {
    freeLocalBuffers();
    g_newCut = false;
    const bool tornDown = g_exitStatus.load() != 0 && ZORVSEMarker::m_exitApp.load();
    if (tornDown) deinitSegmentation();
    if (!(tornDown && keepExitStatusOnTeardown)) g_exitStatus = 0;
    return tornDown;
}

extern "C" int processSegment(int /*width*/, int /*height*/, int /*stride*/, uint32_t* preview,
                              uint8_t* mask) {
    if (preview == nullptr || mask == nullptr) {
        ZORV_REFUSE("processSegment", "null buffer (preview %p, mask %p)",
                    static_cast<void*>(preview), static_cast<void*>(mask));
        return 0;
    }
    if (pHybrid == nullptr || ZORVSEMarker::m_originalImage == nullptr) {
        ZORV_REFUSE("processSegment", "no picture and engine ready");
        return 0;
    }
    return runRequestToEnd(preview, mask);
}

extern "C" int beginNewCut(void) {
    return guardedCall("beginNewCut", 0, [] {
        if (pHybrid == nullptr || ZORVSEMarker::m_originalImage == nullptr) {
            ZORV_REFUSE("beginNewCut", "no picture and engine ready");
            return 0;
        }
        g_newCut = true;
        return 0;
    });
}

extern "C" int doSegmentationBB(int width, int height, const uint32_t* pixels, int x1, int y1,
                                int x2, int y2, uint8_t* mask) {
    return guardedCall("doSegmentationBB", 0, [&] {
        if (pixels == nullptr || mask == nullptr) {
            ZORV_REFUSE("doSegmentationBB", "null buffer (pixels %p, mask %p)",
                        static_cast<const void*>(pixels), static_cast<void*>(mask));
            return 0;
        }
        // The history holds one 32-bit word per pixel.
        if (!ZORV_ImageSizeFits(width, height, 4)) {
            ZORV_REFUSE("doSegmentationBB", "invalid picture size %d x %d", width, height);
            return 0;
        }
        Rect box{x1, y1, x2, y2};
        if (!normaliseRect(box, width, height)) {
            ZORV_REFUSE("doSegmentationBB",
                        "rectangle (%d, %d)-(%d, %d) has no pixel inside the %d x %d picture", x1,
                        y1, x2, y2, width, height);
            return 0;
        }
        std::vector<int32_t> outline = boxOutline(box);

        deinitSegmentation();
        resetSegmentationInterface();
        setSourceImage(width, height, pixels);
        initSegmentationEngine(1);
        if (pHybrid == nullptr) {
            ZORV_REFUSE("doSegmentationBB", "the picture could not be loaded");
            return 0;
        }
        setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
        if (!setBoxMarker(box, width, height)) return 0;
        runRequestToEnd(nullptr, mask);
        return 0;
    });
}
