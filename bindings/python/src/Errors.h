// The module's exceptions and the mapping of kit statuses onto Python's.
//
//   ZORVSE_HOST_BAD_ARGUMENT -> ValueError
//   ZORVSE_HOST_BAD_STATE    -> zorvse.StateError   (a RuntimeError, via zorvse.Error)
//   ZORVSE_HOST_NO_MEMORY    -> MemoryError
//   ZORVSE_HOST_CANCELLED    -> zorvse.Cancelled    (nothing changed)
//   ZORVSE_HOST_NO_RESULT    -> zorvse.NoResult     (the time limit; nothing changed)
//
// and the two warnings of a box cut, after which its result is shown, onto
// warnings.warn:
//
//   ZORVSE_HOST_NO_OBJECT     -> zorvse.NoObjectWarning     (a zorvse.CutWarning,
//   ZORVSE_HOST_WHOLE_PICTURE -> zorvse.WholePictureWarning  a UserWarning)
//
// Everything here needs the GIL.
#ifndef ZORVSE_PY_ERRORS_H
#define ZORVSE_PY_ERRORS_H

#include <pybind11/pybind11.h>

#include <string>

#include "KitCall.h"

namespace zorvse_py {

// Creates zorvse.Error, StateError, Cancelled, NoResult and the warnings in
// the module.
void registerExceptions(pybind11::module_& m);

// Raises the exception of a failed kit call as the Python call `call`
// ("Session.box_cut"), or warns for a box cut's warning (raising when a
// warnings filter turns it into an error). Does nothing when the status is OK.
void raiseIfFailed(const KitStatus& result, const char* call);

// Raises zorvse.StateError / TypeError / ValueError with this message.
[[noreturn]] void raiseStateError(const std::string& message);
[[noreturn]] void raiseTypeError(const std::string& message);
[[noreturn]] void raiseValueError(const std::string& message);

}  // namespace zorvse_py

#endif
