// The extension module zorvse._zorvse, re-exported by the zorvse package.
#include <pybind11/pybind11.h>

#include "CutBox.h"
#include "Errors.h"
#include "KitCall.h"
#include "Session.h"

namespace py = pybind11;

PYBIND11_MODULE(_zorvse, m) {
    m.doc() = "Cuts an object out of a photo from a box and the user's gestures.";
    zorvse_py::registerExceptions(m);
    zorvse_py::bindCutBox(m);
    zorvse_py::bindSession(m);
    m.def("_native_seconds", &zorvse_py::lastNativeSeconds,
          "Seconds the last call of this thread spent inside the library's host kit (for benchmarks).");
}
