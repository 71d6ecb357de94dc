// zorvse.Session: one interactive session over the host kit, holding the
// process's one picture while it is open.
//
// Arguments are checked and copied with the GIL held; every kit call then
// runs without it, under the session's own lock, so other Python threads go
// on while a cut runs and cancel() (which takes neither) reaches it.
#ifndef ZORVSE_PY_SESSION_H
#define ZORVSE_PY_SESSION_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "KitCall.h"

namespace zorvse_py {

class Session {
public:
    Session();  // raises zorvse.StateError when the picture is held
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void load(const pybind11::object& image, const pybind11::object& order);
    void boxCut(const pybind11::object& rect);
    void outline(const pybind11::object& points, const pybind11::object& add);
    void brush(const pybind11::object& points, const pybind11::object& radius, const pybind11::object& foreground);
    void touchUp(const pybind11::object& points, const pybind11::object& radius,
                 const pybind11::object& foreground);
    void undo();
    void redo();
    void reset();
    bool canUndo();
    bool canRedo();
    void cancel() const;
    bool busy() const;
    pybind11::array mask(const pybind11::object& dtype);
    pybind11::list outlines();
    // The outlines and how many of them, first in the list, are outer edges.
    pybind11::tuple contours();
    pybind11::array preview(const pybind11::object& order);
    pybind11::object shape();
    void close();
    bool closed() const { return !m_open; }

private:
    void requireOpen(const char* call) const;
    // The kit's flat outline list and its number of outer edges.
    std::vector<std::int32_t> flatOutlines(const char* call, int& outer);
    // Runs `work` (kit calls returning a KitStatus) without the GIL, after
    // every earlier call of this session; a session closed meanwhile runs
    // nothing and reports a bad state.
    template <class F>
    KitStatus run(const char* call, F&& work);
    // Runs a kit call returning a status and raises on failure.
    template <class F>
    void gesture(const char* call, F&& kitWork);

    std::mutex m_calls;
    std::atomic<bool> m_open{true};
};

// Registers zorvse.Session.
void bindSession(pybind11::module_& m);

}  // namespace zorvse_py

#endif
