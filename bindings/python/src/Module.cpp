// The extension module zorvse._zorvse, re-exported by the zorvse package.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "CutBox.h"
#include "Errors.h"
#include "KitCall.h"
#include "LogLines.h"
#include "Session.h"

namespace py = pybind11;

// Bindings run with the GIL held, but a thread of the library may log at any moment, so the
// queueing handler goes in before a cut can be started.
PYBIND11_MODULE(_zorvse, m) {
    m.doc() = "Cuts an object out of a photo from a box and the user's gestures.";
    zorvse_py::registerExceptions(m);
    zorvse_py::takeLibraryLog();
    zorvse_py::bindCutBox(m);
    zorvse_py::bindSession(m);
    // The cast copies the vector into a new list.
    m.def("_native_seconds", [] { return py::cast(zorvse_py::lastNativeSeconds()); },
          "Seconds each host kit call of this thread's last call took, in order (for benchmarks).");
}
