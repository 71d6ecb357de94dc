// Gestures: each draws its marks, runs one library request and keeps what it
// delivered as what the session shows.
#include <algorithm>
#include <string>
#include <vector>

#include "HostDrawing.h"
#include "HostEarlyResult.h"
#include "HostErrors.h"
#include "HostSession.h"
#include "OutlineOrder.h"
#include "ZORVSEHost.h"
#include "ZORVSE_Lib.h"

namespace zorvse_host {
namespace {

// Selects the library call in `run`; Undo and Redo also change what an undelivered mask means
// there.
enum class Request { Segment, TouchUp, Undo, Redo };

int cancelledStatus(const char* call) {
    return fail(ZORVSE_HOST_CANCELLED, std::string(call) + ": cancelled");
}

// Runs `request` (the marker image and stroke already set) and takes over
// what it delivered. `newCut`: the request starts a new cut (beginNewCut).
int run(const char* call, Session& s, Request request, Running& running, bool newCut = false) {
    if (!running.enterLibrary()) {
        freeLocalBuffers();  // the marker image goes unused
        return cancelledStatus(call);
    }
    std::vector<uint8_t>& mask = s.mask;
    std::vector<uint32_t>& preview = s.preview;
    // The library writes the whole mask or none of it: the first byte tells.
    mask.resize(s.pixels());
    mask[0] = kUntouched;
    preview.resize(s.pixels());
    copySourceImage(preview.data());
    if (newCut) beginNewCut();
    {
        const EarlyResultHandOver early(s);
        switch (request) {
            case Request::Segment:
                processSegment(s.width, s.height, s.width, preview.data(), mask.data());
                break;
            case Request::TouchUp:
                cutOutImage(s.width, s.height, s.width, preview.data(), mask.data());
                break;
            case Request::Undo: undo(preview.data(), mask.data()); break;
            case Request::Redo: redo(preview.data(), mask.data()); break;
        }
    }
    running.leaveLibrary();
    const bool cancelled = running.cancelled();
    const bool delivered = mask[0] != kUntouched;
    const bool historyStep = request == Request::Undo || request == Request::Redo;
    if (delivered) {
        s.shown.hasResult = true;
        s.shown.mask.swap(mask);
        s.shown.preview.swap(preview);
        s.shown.outlines = fetchOutlines();
        return succeed();
    }
    if (historyStep) {
        // Stepped back before the first result, or redid with nothing shown.
        s.shown.forget();
        s.shown.preview.swap(preview);
        fetchOutlines();
        return succeed();
    }
    // No result: the library's history is as it was, and so is what is shown.
    if (cancelled) return cancelledStatus(call);
    // The library keeps the cancellation its time limit raised, which would
    // stop every later cut; a new engine clears it and keeps the history.
    if (request == Request::Segment) initSegmentationEngine(0);
    return fail(ZORVSE_HOST_NO_RESULT,
                std::string(call) + ": no result (the cut ran over the library's time limit)");
}

// The marker image buffer of the next gesture, sized to the picture.
int32_t* marks(Session& s) {
    // Resizing may leave old marks in place, which is harmless because the drawing functions clear
    // the buffer. Take the pointer anew for each gesture, as a resize can move it.
    s.marks.resize(s.pixels());
    return s.marks.data();
}

// Sets the stroke and the marker image drawn into s.marks, then runs the
// request; stops first when a cancel came while the marks were drawn.
int gesture(const char* call, Session& s, Running& running, std::vector<int32_t> points,
            int strokeType, Request request, bool newCut = false) {
    if (running.cancelled()) return cancelledStatus(call);
    setCurrentMarkerVector(static_cast<int>(points.size()), points.data());
    setMarkerImage(s.width, s.height, s.marks.data(), strokeType);
    return run(call, s, request, running, newCut);
}

int brushLike(const char* call, const int32_t* xy, int count, int radius, int foreground,
              Request request) {
    std::lock_guard<std::mutex> lock(sessionLock());
    Session& s = session();
    if (!s.loaded()) return notLoaded(call);
    if (radius < 1)
        return fail(ZORVSE_HOST_BAD_ARGUMENT,
                    std::string(call) + ": the radius " + std::to_string(radius) + " is below 1");
    std::vector<int32_t> points;
    std::string error;
    if (!clampedPoints(xy, count, 1, s.width, s.height, points, error))
        return fail(ZORVSE_HOST_BAD_ARGUMENT, std::string(call) + ": " + error);
    Running running(true);
    drawBrush(s.width, s.height, marks(s), points, radius,
              foreground ? kMarkForeground : kMarkBackground);
    return gesture(call, s, running, std::move(points),
                   foreground ? kBrushForeground : kBrushBackground, request);
}

int historyStep(const char* call, Request request) {
    std::lock_guard<std::mutex> lock(sessionLock());
    Session& s = session();
    if (!s.loaded()) return notLoaded(call);
    Running running(false);
    return run(call, s, request, running);
}

}  // namespace
}  // namespace zorvse_host

using namespace zorvse_host;

extern "C" int zorvseHostBoxCut(int x1, int y1, int x2, int y2) {
    return guarded("boxCut", [&] {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session& s = session();
        if (!s.loaded()) return notLoaded("boxCut");
        const std::string given = "(" + std::to_string(x1) + ", " + std::to_string(y1) + ")-(" +
                                  std::to_string(x2) + ", " + std::to_string(y2) + ")";
        if (!clipBox(s.width, s.height, x1, y1, x2, y2))
            return fail(ZORVSE_HOST_BAD_ARGUMENT,
                        "boxCut: the rectangle " + given + " has no pixel inside the " +
                            std::to_string(s.width) + " x " + std::to_string(s.height) +
                            " picture");
        Running running(true);
        drawBox(s.width, s.height, marks(s), x1, y1, x2, y2);
        // A box starts a new cut, which ignores the result shown but goes on
        // the history: undo returns to it, and a cancel leaves it shown.
        const int status = gesture("boxCut", s, running, {x1, y1, x2, y1, x2, y2, x1, y2},
                                   kOutlineAdd, Request::Segment, true);
        if (status != ZORVSE_HOST_OK) return status;
        if (x1 == 0 && y1 == 0 && x2 == s.width - 1 && y2 == s.height - 1)
            return fail(ZORVSE_HOST_WHOLE_PICTURE,
                        "boxCut: the box covers the whole picture: draw it around the object");
        if (std::find(s.shown.mask.begin(), s.shown.mask.end(), kLibraryObject) ==
            s.shown.mask.end())
            return fail(ZORVSE_HOST_NO_OBJECT, "boxCut: no object found inside the box");
        return status;
    });
}

extern "C" int zorvseHostOutline(const int32_t* xy, int count, int add) {
    return guarded("outline", [&] {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session& s = session();
        if (!s.loaded()) return notLoaded("outline");
        std::vector<int32_t> points;
        std::string error;
        if (!clampedPoints(xy, count, 3, s.width, s.height, points, error))
            return fail(ZORVSE_HOST_BAD_ARGUMENT, "outline: " + error);
        Running running(true);
        if (add)
            drawOutline(s.width, s.height, marks(s), points);
        else
            drawRemovingOutline(s.width, s.height, marks(s), points);
        return gesture("outline", s, running, std::move(points), add ? kOutlineAdd : kOutlineRemove,
                       Request::Segment);
    });
}

extern "C" int zorvseHostBrush(const int32_t* xy, int count, int radius, int foreground) {
    return guarded("brush", [&] {
        return brushLike("brush", xy, count, radius, foreground, Request::Segment);
    });
}

extern "C" int zorvseHostTouchUp(const int32_t* xy, int count, int radius, int foreground) {
    return guarded("touchUp", [&] {
        return brushLike("touchUp", xy, count, radius, foreground, Request::TouchUp);
    });
}

extern "C" int zorvseHostUndo(void) {
    return guarded("undo", [&] { return historyStep("undo", Request::Undo); });
}

extern "C" int zorvseHostRedo(void) {
    return guarded("redo", [&] { return historyStep("redo", Request::Redo); });
}

// Answers 0 when no picture is loaded and leaves the last error as it was.
extern "C" int zorvseHostCanUndo(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    return session().loaded() ? canUndo() : 0;
}

extern "C" int zorvseHostCanRedo(void) {
    std::lock_guard<std::mutex> lock(sessionLock());
    return session().loaded() ? canRedo() : 0;
}

// The two failure statuses count because boxCut returns them after `run` has already put the new
// result in place. After the other failures of a gesture the earlier result is still what is
// shown.
extern "C" int zorvseHostShowsResult(int status) {
    return status == ZORVSE_HOST_OK || status == ZORVSE_HOST_NO_OBJECT ||
                   status == ZORVSE_HOST_WHOLE_PICTURE
               ? 1
               : 0;
}
