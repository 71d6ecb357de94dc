#include "Session.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Errors.h"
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
        if (m < 0 || static_cast<size_t>(m) * 2 + 1 > flat.size() - at || flat[at + 2 * m] != -1) malformed();
        py::array_t<std::int32_t> contour({static_cast<py::ssize_t>(m), static_cast<py::ssize_t>(2)});
        std::copy(flat.begin() + at, flat.begin() + at + 2 * m, contour.mutable_data());
        out.append(std::move(contour));
        at += 2 * m + 1;
    }
    return out;
}

}  // namespace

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

template <class F>
KitStatus Session::run(const char* call, F&& work) {
    requireOpen(call);
    resetNativeSeconds();
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> lock(m_calls);
    if (!m_open) return {ZORVSE_HOST_BAD_STATE, "the session is closed"};
    return work();
}

template <class F>
void Session::gesture(const char* call, F&& kitWork) {
    raiseIfFailed(run(call, [&] { return kitCall(kitWork); }), call);
}

void Session::load(const py::object& image, const py::object& order) {
    const ImageArgument img = imageArgument("Session.load", image, order);
    raiseIfFailed(run("Session.load", [&] { return loadPicture(img); }), "Session.load");
}

void Session::boxCut(const py::object& rect) {
    const RectArgument r = rectArgument("Session.box_cut", rect);
    gesture("Session.box_cut", [&] { return zorvseHostBoxCut(r.x1, r.y1, r.x2, r.y2); });
}

void Session::outline(const py::object& points, bool add) {
    const std::vector<std::int32_t> xy = pointsArgument("Session.outline", points);
    gesture("Session.outline", [&] { return zorvseHostOutline(xy.data(), static_cast<int>(xy.size()), add); });
}

void Session::brush(const py::object& points, const py::object& radius, bool foreground) {
    const std::vector<std::int32_t> xy = pointsArgument("Session.brush", points);
    const int r = intArgument("Session.brush", "radius", radius);
    gesture("Session.brush",
            [&] { return zorvseHostBrush(xy.data(), static_cast<int>(xy.size()), r, foreground); });
}

void Session::touchUp(const py::object& points, const py::object& radius, bool foreground) {
    const std::vector<std::int32_t> xy = pointsArgument("Session.touch_up", points);
    const int r = intArgument("Session.touch_up", "radius", radius);
    gesture("Session.touch_up",
            [&] { return zorvseHostTouchUp(xy.data(), static_cast<int>(xy.size()), r, foreground); });
}

void Session::undo() { gesture("Session.undo", [] { return zorvseHostUndo(); }); }
void Session::redo() { gesture("Session.redo", [] { return zorvseHostRedo(); }); }
void Session::reset() { gesture("Session.reset", [] { return zorvseHostReset(); }); }

bool Session::canUndo() {
    int answer = 0;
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

bool Session::busy() const { return m_open && zorvseHostBusy() != 0; }

py::array Session::mask() {
    const char* call = "Session.mask";
    for (;;) {
        Size size;
        raiseIfFailed(run(call, [&] { size = kitSize(); return KitStatus{}; }), call);
        py::array_t<bool> out({static_cast<py::ssize_t>(size.height), static_cast<py::ssize_t>(size.width)});
        auto* bytes = reinterpret_cast<std::uint8_t*>(out.mutable_data());
        // A load on another thread between the two steps changes the size:
        // the kit is asked only for a buffer of the size it has now.
        bool sized = false;
        const KitStatus status = run(call, [&] {
            const Size now = kitSize();
            sized = now.width == size.width && now.height == size.height;
            return sized ? kitCall([&] { return zorvseHostMask(bytes, static_cast<size_t>(size.width) * size.height, 1, 0); }) : KitStatus{};
        });
        raiseIfFailed(status, call);
        if (sized) return std::move(out);
    }
}

py::list Session::outlines() {
    const char* call = "Session.outlines";
    std::vector<std::int32_t> flat;
    raiseIfFailed(run(call, [&] {
                      return kitCall([&] {
                          const int total = zorvseHostOutlines(nullptr, 0);
                          if (total < 0) return -total;
                          flat.resize(static_cast<size_t>(total));
                          const int written = zorvseHostOutlines(flat.data(), total);
                          return written < 0 ? -written : ZORVSE_HOST_OK;
                      });
                  }),
                  call);
    return contourArrays(flat);
}

py::array Session::preview(const py::object& order) {
    const char* call = "Session.preview";
    const int code = orderArgument(call, order);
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
    if (size.width == 0 || size.height == 0) return py::none();
    return py::make_tuple(size.height, size.width);
}

void Session::close() {
    if (!m_open.exchange(false)) return;
    {
        // After any gesture of this session still running on another thread.
        py::gil_scoped_release nogil;
        std::lock_guard<std::mutex> lock(m_calls);
        zorvseHostClose();
    }
    releasePicture(this);
}

void bindSession(py::module_& m) {
    py::class_<Session>(m, "Session", R"doc(
An interactive session on one picture: a box cut, then outlines, brushes and
touch-ups refining it, with undo and redo.

The library keeps one picture per process, so only one Session may be open at
a time (another raises zorvse.StateError, and so does cut_box while one is
open). Close it with close() or use it as a context manager.

Gestures raise ValueError for a bad argument (a rectangle with no pixel in the
picture, a radius below 1, too few points), zorvse.StateError before a
picture is loaded or after close(), zorvse.Cancelled when cancel() stopped them
and zorvse.NoResult when the library ran over its time limit; after the last
two the session shows what it showed before and the history is unchanged.

The GIL is released while the library works, so other Python threads run and
cancel() may be called from any of them.
)doc")
        .def(py::init<>())
        .def("load", &Session::load, py::arg("image"), py::arg("order") = "rgb", R"doc(
Loads a picture: an H x W x 3 uint8 array in 'rgb' or 'bgr' order, or
H x W x 4 in 'rgba' or 'bgra' (alpha ignored). The samples are copied; any
row stride is fine, other layouts are copied once. Replaces the picture and
the history: the session shows no result until the first gesture.
)doc")
        .def("box_cut", &Session::boxCut, py::arg("rect"), R"doc(
Cuts the object inside rect = (x1, y1, x2, y2), corners inclusive, in either
order, clipped to the picture. Starts the cut afresh (a new history).
)doc")
        .def("outline", &Session::outline, py::arg("points"), py::arg("add") = true, R"doc(
A closed outline (3 or more points, the last joining the first): add=True adds
its inside to the object, add=False removes it; the cut is refined around it.
points: an N x 2 integer array or a sequence of (x, y); clamped to the picture.
)doc")
        .def("brush", &Session::brush, py::arg("points"), py::arg("radius"), py::arg("foreground") = true,
             R"doc(
A brush of the given radius (>= 1) along the points (1 or more): foreground=True
marks object, False background; the cut is refined around it.
)doc")
        .def("touch_up", &Session::touchUp, py::arg("points"), py::arg("radius"), py::arg("foreground") = true,
             "The same brush applied straight onto the mask shown, without a cut.")
        .def("undo", &Session::undo, "One step back in the history; past the first result the mask is empty.")
        .def("redo", &Session::redo, "One step forward in the history; nothing happens without one.")
        .def("reset", &Session::reset, "Forgets every result and the history; the picture stays.")
        .def("can_undo", &Session::canUndo, "True when undo() would leave a result to show.")
        .def("can_redo", &Session::canRedo, "True when redo() would step forward.")
        .def("cancel", &Session::cancel, R"doc(
Asks the gesture running on another thread to stop and returns at once; that
gesture then raises zorvse.Cancelled. Without a gesture running it does
nothing (a later gesture runs normally).
)doc")
        .def("busy", &Session::busy, "True while a gesture of this session runs (on any thread).")
        .def("mask", &Session::mask, R"doc(
The mask shown: an H x W bool array, True where the object is (all False
without a result).
)doc")
        .def("outlines", &Session::outlines, R"doc(
The outline of the result shown: a list of contours, each an M x 2 int32 array
of (x, y) points; empty without a result.
)doc")
        .def("preview", &Session::preview, py::arg("order") = "rgb", R"doc(
The picture with the outline of the result shown painted in yellow, as the
app shows it: an H x W x 3 uint8 array in 'rgb' or 'bgr' order, or H x W x 4
in 'rgba' or 'bgra' (alpha 255).
)doc")
        .def_property_readonly("shape", &Session::shape,
                               "(height, width) of the loaded picture, or None without one.")
        .def_property_readonly("closed", &Session::closed, "True after close().")
        .def("close", &Session::close, R"doc(
Frees the picture and everything of the session (after a gesture still running
on another thread ends); safe to call again. Another Session may open after it.
)doc")
        .def("__enter__", [](Session& s) -> Session& { return s; }, py::return_value_policy::reference)
        .def("__exit__", [](Session& s, const py::args&) { s.close(); });
}

}  // namespace zorvse_py
