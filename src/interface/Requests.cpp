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
#include "GestureCancel.h"
#include "HeldPush.h"
#include "StageClock.h"
#include "ZORVSECancel.h"
#include "ZORVSEHybrid.h"
#include "ZORVSEImage.h"
#include "ZORVSEInterfaceState.h"
#include "ZORVSELabels.h"
#include "ZORVSELog.h"
#include "ZORVSEManageUndoRedo.h"
#include "ZORVSEMarker.h"
#include "ZORVSEStages.h"
#include "ZORVSE_Lib.h"

namespace {

// The estimates the engine carries from cut to cut, which a gesture stopped
// by cancelGesture gives back as it found them, so that the next gesture
// gives what it would have given without it. (A segmentation stopped by
// cancelSegmentation or the time limit keeps what it estimated.)
struct CarriedEstimates {
    double noiseLevel = ZORVSEMarker::m_noiseLevel;
    bool homogeneous = ZORVSEMarker::m_isHomogenous;

    void restoreIfCancelled() const {
        if (!gestureCancelled()) return;
        ZORVSEMarker::m_noiseLevel = noiseLevel;
        ZORVSEMarker::m_isHomogenous = homogeneous;
    }
};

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
    ZORV_Stage("labels");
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
// result is dropped (the request's HeldPush takes its push back), its
// outline is forgotten, and the request shows the plain picture, as a
// cancelled cut does.
void dropCancelledResult(uint32_t* preview) {
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "Segmentation canceled due to timeout");
    releaseContourStorage();
    ZORV_ReleaseImage(&g_resultMask);
    showPlainPicture(preview);
}

// Delivers a new result. The outline is found and drawn first; then the
// request commits: the result goes into the history and the host's buffers
// are written. Until that point a cancellation drops the result and leaves
// the history and the host's buffers untouched; after it, it comes too late.
// False when the result was dropped.
bool deliverNewResult(uint32_t* preview, uint8_t* mask, HeldPush& push) {
    ZORV_Stage("outline");
    if (ZORV_RequestCancelled()) {
        dropCancelledResult(preview);
        return false;
    }
    IplImage* outline = nullptr;
    CvPoint at = cvPoint(0, 0);
    if (preview != nullptr)
        outline = drawResultOutline(&at);
    else
        findResultOutline();
    ZORV_Stage("commit");
    if (!commitGesture(true)) {
        ZORV_ReleaseImage(&outline);
        dropCancelledResult(preview);
        return false;
    }
    // From here on the result is kept: the history's push, when it had to
    // wait for the commit, and the host's buffers.
    StageClock clock;
    if (push.commit()) pHybrid->m_stageTimes.historyPush = clock.lap();
    loadMaskImageInfo(mask);
    if (outline != nullptr) paintOutline(outline, at, preview);
    ZORV_ReleaseImage(&outline);
    ZORV_Stage("delivered");
    return true;
}

// The body of a request: segments the pending gesture, if any, and delivers
// the outcome: the mask and the outlined preview when there is a result,
// otherwise the plain picture and an untouched mask. A null preview (the box
// cut's, which the host never sees) is not painted, but the outline is still
// kept for fetch_path_array. The segmentation and the delivery of its result
// can be cancelled; a cancelled one leaves the history as it was.
void runRequest(uint32_t* preview, uint8_t* mask) {
    if (g_markerImage != nullptr) {
        ZORVSECancelScope cancellable;
        reraiseGestureCancel();
        const CarriedEstimates before;
        HeldPush push;
        g_resultMask = segmentGesture(g_markerImage);
        if (g_resultMask == nullptr) {
            before.restoreIfCancelled();
            showPlainPicture(preview);
            return;
        }
        if (!deliverNewResult(preview, mask, push)) before.restoreIfCancelled();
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
    // Read before the buffers go: their release ends the gesture, which takes
    // back the flag its cancel raised.
    const bool tornDown = g_exitStatus.load() != 0 && ZORVSEMarker::m_exitApp.load();
    freeLocalBuffers();
    g_newCut = false;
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

        // A cancel reaches the cut from here on, the load included.
        const OneCallGesture gesture;
        ZORV_Stage("load");
        deinitSegmentation();
        resetSegmentationInterface();
        setSourceImage(width, height, pixels);
        ZORV_Stage("working copy");
        initSegmentationEngine(1);
        if (pHybrid == nullptr) {
            ZORV_REFUSE("doSegmentationBB", "the picture could not be loaded");
            return 0;
        }
        if (gestureCancelled()) {
            // Loaded, with an empty history; the cut does not start. (The new
            // engine has cleared the flag the cancel raised; the request
            // below would raise it again.)
            ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "Segmentation canceled due to timeout");
            finishRequest(false);
            return 0;
        }
        setCurrentMarkerVector(static_cast<int>(outline.size()), outline.data());
        if (!setBoxMarker(box, width, height)) return 0;
        runRequestToEnd(nullptr, mask);
        return 0;
    });
}
