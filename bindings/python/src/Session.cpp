/*
 * Lets Python threads share the one picture held by the kit, from claiming it at construction to
 * giving it up on close. A typical call converts its Python arguments while holding the GIL, then
 * goes through run(), which drops the GIL, takes the session's lock and does the kit work. With
 * the GIL back, queued log lines are passed on and a failed status is raised as a Python
 * exception. Calls that return arrays allocate them between two such runs, so they check the
 * picture's size again before filling them.
 */
#include "Session.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Errors.h"
#include "LogLines.h"
#include "PictureOwner.h"
#include "PixelWords.h"
#include "ZORVSEHost.h"

namespace py = pybind11;

namespace zorvse_py {

namespace {

struct Size {
    int width = 0;
    int height = 0;
};

Size kitSize() { return {zorvseHostWidth(), zorvseHostHeight()}; }

// The kit's flat outline list (n, then per contour m, m pairs, -1) as a
// list of m x 2 int32 arrays; the list is checked as it is read.
py::list contourArrays(const std::vector<std::int32_t>& flat) {
    auto malformed = [] { raiseStateError("Session.outlines: the kit returned a malformed outline list"); };
    py::list out;
    if (flat.empty() || flat[0] < 0) malformed();
    size_t at = 1;
    for (int32_t c = 0; c < flat[0]; ++c) {
        if (at >= flat.size()) malformed();
        const int32_t m = flat[at++];
        // After the read of m, `at` is at most flat.size(), so the subtraction cannot wrap, and
        // the bound is tested before flat[at + 2 * m] is read. For the list 1, 2, 5, 6, 7, 8, -1:
        // m is 2, `at` is 2, the 5 entries needed are the 5 left, and flat[6] holds the closing
        // -1.
        if (m < 0 || static_cast<size_t>(m) * 2 + 1 > flat.size() - at || flat[at + 2 * m] != -1) malformed();
        py::array_t<std::int32_t> contour({static_cast<py::ssize_t>(m), static_cast<py::ssize_t>(2)});
        std::copy(flat.begin() + at, flat.begin() + at + 2 * m, contour.mutable_data());
        out.append(std::move(contour));
        at += 2 * m + 1;
    }
    return out;
}

}  // namespace

// When the claim raises, the object was never constructed, so the destructor does not run and the
// other holder's claim stays untouched.
Session::Session() { claimPicture(this); }

Session::~Session() {
    try {
        close();
    } catch (...) {
        // Closing cannot fail; nothing may leave a destructor.
    }
}

void Session::requireOpen(const char* call) const {
    if (!m_open) raiseStateError(std::string(call) + ": the session is closed");
}

// Runs `work` alone among this session's calls, without the GIL. The times are reset here, so a
// method that calls run() twice keeps only those of its last run. `work` must not touch Python
// objects or raise Python errors; it reports through the returned status.
template <class F>
KitStatus Session::run(const char* call, F&& work) {
    requireOpen(call);
    resetNativeSeconds();
    KitStatus result;
    {
        py::gil_scoped_release nogil;
        // Taken after the GIL is dropped and, being declared later, released before the GIL is
        // taken back. A thread holding this lock therefore never waits for the GIL here, which
        // would deadlock with one that holds the GIL and wants the lock.
        std::lock_guard<std::mutex> lock(m_calls);
        // close() may have run while this thread waited for the lock, so the earlier check is not
        // enough.
        if (!m_open) return {ZORVSE_HOST_BAD_STATE, "the session is closed"};
        result = work();
    }
    forwardLibraryLog();
    return result;
}

// The kit call is timed and its message read inside the lock, on the calling thread; raising waits
// until run() has returned with the GIL held.
template <class F>
void Session::gesture(const char* call, F&& kitWork) {
    raiseIfFailed(run(call, [&] { return kitCall(kitWork); }), call);
}

void Session::load(const py::object& image, const py::object& order) {
    // Lives outside the lambda, which captures it by reference: the samples stay alive during the
    // load, and the array's reference is dropped only once the GIL is held again.
    const ImageArgument img = imageArgument("Session.load", image, order);
    raiseIfFailed(run("Session.load", [&] { return loadPicture(img); }), "Session.load");
}

void Session::boxCut(const py::object& rect) {
    const char* call = "Session.box_cut";
    const bool centred = rect.is_none();
    const RectArgument given = centred ? RectArgument{} : rectArgument(call, rect);
    gesture(call, [&] {
        // Without a rectangle: the centred box of the picture loaded now.
        const RectArgument r = centred ? centredBox(zorvseHostWidth(), zorvseHostHeight()) : given;
        return zorvseHostBoxCut(r.x1, r.y1, r.x2, r.y2);
    });
}

void Session::outline(const py::object& points, const py::object& add) {
    const std::vector<std::int32_t> xy = pointsArgument("Session.outline", points);
    const bool adds = boolArgument("Session.outline", "add", add);
    // The kit is given the number of integers, not of points: three points pass 6.
    gesture("Session.outline", [&] { return zorvseHostOutline(xy.data(), static_cast<int>(xy.size()), adds); });
}

void Session::brush(const py::object& points, const py::object& radius, const py::object& foreground) {
    const std::vector<std::int32_t> xy = pointsArgument("Session.brush", points);
    const int r = intArgument("Session.brush", "radius", radius);
    const bool fg = boolArgument("Session.brush", "foreground", foreground);
    gesture("Session.brush", [&] { return zorvseHostBrush(xy.data(), static_cast<int>(xy.size()), r, fg); });
}

void Session::touchUp(const py::object& points, const py::object& radius, const py::object& foreground) {
    const std::vector<std::int32_t> xy = pointsArgument("Session.touch_up", points);
    const int r = intArgument("Session.touch_up", "radius", radius);
    const bool fg = boolArgument("Session.touch_up", "foreground", foreground);
    gesture("Session.touch_up",
            [&] { return zorvseHostTouchUp(xy.data(), static_cast<int>(xy.size()), r, fg); });
}

void Session::undo() { gesture("Session.undo", [] { return zorvseHostUndo(); }); }
void Session::redo() { gesture("Session.redo", [] { return zorvseHostRedo(); }); }
void Session::reset() { gesture("Session.reset", [] { return zorvseHostReset(); }); }

bool Session::canUndo() {
    int answer = 0;
    // The answer is no status, so it leaves through the captured variable and the run itself
    // reports OK. Going through run() also makes the question wait for a gesture in progress.
    raiseIfFailed(run("Session.can_undo", [&] { answer = zorvseHostCanUndo(); return KitStatus{}; }),
                  "Session.can_undo");
    return answer != 0;
}

bool Session::canRedo() {
    int answer = 0;
    raiseIfFailed(run("Session.can_redo", [&] { answer = zorvseHostCanRedo(); return KitStatus{}; }),
                  "Session.can_redo");
    return answer != 0;
}

// Neither takes the session's lock: they must reach a gesture running on
// another thread. A closed session has nothing to cancel.
void Session::cancel() const {
    if (m_open) zorvseHostCancel();
}

// Turns false as soon as close() has begun, even while close() still waits for a running gesture.
bool Session::busy() const { return m_open && zorvseHostBusy() != 0; }

py::array Session::mask(const py::object& dtype) {
    const char* call = "Session.mask";
    const MaskValues values = maskValues(call, dtype);
    // The size must be read under the lock, but the array can only be created with the GIL, so
    // another thread may load in between. If 640 x 480 was read and the picture is now 800 x 600,
    // the second run writes nothing, reports OK, and the loop starts over with a new array.
    for (;;) {
        Size size;
        raiseIfFailed(run(call, [&] { size = kitSize(); return KitStatus{}; }), call);
        py::array out = newMask(values, size.width, size.height);
        auto* bytes = static_cast<std::uint8_t*>(out.mutable_data());
        // A load on another thread between the two steps changes the size:
        // the kit is asked only for a buffer of the size it has now.
        bool sized = false;
        const KitStatus status = run(call, [&] {
            const Size now = kitSize();
            sized = now.width == size.width && now.height == size.height;
            if (!sized) return KitStatus{};
            return kitCall([&] {
                return zorvseHostMask(bytes, static_cast<size_t>(size.width) * size.height, values.object,
                                      values.background);
            });
        });
        raiseIfFailed(status, call);
        if (sized) return out;
    }
}

std::vector<std::int32_t> Session::flatOutlines(const char* call, int& outer) {
    std::vector<std::int32_t> flat;
    raiseIfFailed(run(call, [&] {
                      return kitCall([&] {
                          // A null buffer asks for the length only. Negative returns are negated
                          // statuses, so -total turns one back into the code that raiseIfFailed()
                          // expects. Asking and filling share one locked run, so no other call of
                          // this session can change the length in between.
                          const int total = zorvseHostOutlines(nullptr, 0);
                          if (total < 0) return -total;
                          flat.resize(static_cast<size_t>(total));
                          const int written = zorvseHostOutlines(flat.data(), total);
                          if (written < 0) return -written;
                          // Under the same lock: both describe the same result.
                          outer = zorvseHostOuterOutlines();
                          return outer < 0 ? -outer : ZORVSE_HOST_OK;
                      });
                  }),
                  call);
    return flat;
}

py::list Session::outlines() {
    int outer = 0;
    return contourArrays(flatOutlines("Session.outlines", outer));
}

py::tuple Session::contours() {
    int outer = 0;
    // Kept as its own statement: `outer` must be written before make_tuple() reads it, and the
    // evaluation order of arguments within one call is not fixed.
    py::list arrays = contourArrays(flatOutlines("Session.contours", outer));
    return py::make_tuple(arrays, outer);
}

py::array Session::preview(const py::object& order) {
    const char* call = "Session.preview";
    const int code = order.is_none() ? ZORVSE_HOST_RGB : orderArgument(call, order);
    const py::ssize_t channels = code == ZORVSE_HOST_RGB || code == ZORVSE_HOST_BGR ? 3 : 4;
    for (;;) {
        Size size;
        raiseIfFailed(run(call, [&] { size = kitSize(); return KitStatus{}; }), call);
        py::array_t<std::uint8_t> out({static_cast<py::ssize_t>(size.height), static_cast<py::ssize_t>(size.width), channels});
        std::uint8_t* samples = out.mutable_data();
        bool sized = false;  // as in mask()
        const KitStatus status = run(call, [&] {
            const Size now = kitSize();
            sized = now.width == size.width && now.height == size.height;
            if (!sized) return KitStatus{};
            std::vector<std::uint32_t> words(static_cast<size_t>(size.width) * size.height);
            const KitStatus got = kitCall([&] { return zorvseHostPreview(words.data(), words.size()); });
            // Converted while the GIL is still released, through the raw pointer fetched earlier.
            // It lies outside kitCall(), so the recorded native time covers the kit's preview
            // alone.
            if (got.status == ZORVSE_HOST_OK) samplesFromWords(words.data(), size.width, size.height, code, samples);
            return got;
        });
        raiseIfFailed(status, call);
        if (sized) return std::move(out);
    }
}

py::object Session::shape() {
    Size size;
    raiseIfFailed(run("Session.shape", [&] { size = kitSize(); return KitStatus{}; }), "Session.shape");
    // No picture is reported as None; otherwise the order is height first, as in numpy shapes.
    if (size.width == 0 || size.height == 0) return py::none();
    return py::make_tuple(size.height, size.width);
}

void Session::close() {
    // The exchange lets one caller through, so closing again, or destroying a closed session, does
    // nothing. Clearing the flag before taking the lock also turns away calls still queued for it.
    if (!m_open.exchange(false)) return;
    {
        // After any gesture of this session still running on another thread.
        py::gil_scoped_release nogil;
        std::lock_guard<std::mutex> lock(m_calls);
        zorvseHostClose();
    }
    forwardLibraryLog();
    // Comes last, so that no other session or cut_box call can claim the picture before the kit
    // has closed this one.
    releasePicture(this);
}

// No GIL release is attached to the bindings, because the methods need it for their arguments and
// drop it themselves in run() and close().
void bindSession(py::module_& m) {
    // The package's zorvse.Session derives from this class and documents it;
    // its methods give every argument here, by position.
    py::class_<Session>(m, "Session", "The native side of zorvse.Session (which documents it).")
        .def(py::init<>())
        .def("load", &Session::load, py::arg("image"), py::arg("order"))
        .def("box_cut", &Session::boxCut, py::arg("rect"))
        .def("outline", &Session::outline, py::arg("points"), py::arg("add"))
        .def("brush", &Session::brush, py::arg("points"), py::arg("radius"), py::arg("foreground"))
        .def("touch_up", &Session::touchUp, py::arg("points"), py::arg("radius"), py::arg("foreground"))
        .def("undo", &Session::undo)
        .def("redo", &Session::redo)
        .def("reset", &Session::reset)
        .def("can_undo", &Session::canUndo)
        .def("can_redo", &Session::canRedo)
        .def("cancel", &Session::cancel)
        .def("busy", &Session::busy)
        .def("mask", &Session::mask, py::arg("dtype"))
        .def("outlines", &Session::outlines)
        .def("contours", &Session::contours)
        .def("preview", &Session::preview, py::arg("order"))
        .def_property_readonly("shape", &Session::shape)
        .def_property_readonly("closed", &Session::closed)
        .def("close", &Session::close);
}

}  // namespace zorvse_py
