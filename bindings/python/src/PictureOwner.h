// The library keeps one picture per process, so the module lets one user
// hold it at a time: an open Session, or the cut_box calls (which queue
// behind each other). Everything here needs the GIL, except the waiting in
// OneShotGuard, which happens without it.
#ifndef ZORVSE_PY_PICTURE_OWNER_H
#define ZORVSE_PY_PICTURE_OWNER_H

#include <mutex>

namespace zorvse_py {

class Session;

// Makes `session` the holder; raises zorvse.StateError when a session is
// open or a cut_box call is running.
void claimPicture(Session* session);
// Gives the picture up if `session` holds it.
void releasePicture(Session* session);

// Held by one cut_box call: refuses while a session is open, then waits
// (without the GIL) for the cut_box calls of other threads to finish.
class OneShotGuard {
public:
    explicit OneShotGuard(const char* call);  // needs the GIL
    ~OneShotGuard();                          // needs the GIL
    OneShotGuard(const OneShotGuard&) = delete;
    OneShotGuard& operator=(const OneShotGuard&) = delete;

    // Runs `work` without the GIL, alone among the cut_box calls.
    template <class F>
    void runAlone(F&& work);

private:
    static std::mutex& queue();
};

}  // namespace zorvse_py

#include <pybind11/pybind11.h>

template <class F>
void zorvse_py::OneShotGuard::runAlone(F&& work) {
    pybind11::gil_scoped_release nogil;
    std::lock_guard<std::mutex> lock(queue());
    work();
}

#endif
