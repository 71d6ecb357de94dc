/*
 * Turns a KitStatus into the Python exception or warning that fits it. registerExceptions fills
 * the global type pointers and must run before anything is raised through them, since they are
 * null until then. raiseIfFailed rewords the kit's message for the Python call name, warns when a
 * result is shown, and otherwise throws by status; the three raise functions at the end take
 * messages that are already complete.
 */
#include "Errors.h"

#include <cctype>

namespace py = pybind11;

namespace zorvse_py {

namespace {

// Created once at import and kept for the life of the process.
PyObject* g_error = nullptr;
PyObject* g_stateError = nullptr;
PyObject* g_cancelled = nullptr;
PyObject* g_noResult = nullptr;
PyObject* g_cutWarning = nullptr;
PyObject* g_noObject = nullptr;
PyObject* g_wholePicture = nullptr;

PyObject* newException(py::module_& m, const char* name, PyObject* base, const char* doc) {
    const std::string qualified = std::string("zorvse.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (type == nullptr) throw py::error_already_set();
    m.add_object(name, py::handle(type));  // the module takes its own reference
    return type;
}

// Sets Python's error indicator first and then throws, because error_already_set picks up the
// pending error; pybind11 hands it back to Python when the exception leaves the bound function.
[[noreturn]] void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// The kit starts its sentences with its own call name ("boxCut: ..."); the
// Python caller knows the call by its Python name.
std::string withCallName(const std::string& kitMessage, const char* call) {
    // Only a single alphanumeric word before the first ": " counts as a call name. For the call
    // "cut_box", "boxCut: no picture" becomes "cut_box: no picture", while "cannot load: no
    // picture" has a space there and is kept whole after the new name.
    const size_t colon = kitMessage.find(": ");
    bool named = colon != std::string::npos && colon > 0;
    for (size_t i = 0; named && i < colon; ++i)
        named = std::isalnum(static_cast<unsigned char>(kitMessage[i])) != 0;
    const std::string rest = named ? kitMessage.substr(colon + 2) : kitMessage;
    return std::string(call) + ": " + (rest.empty() ? "the call failed" : rest);
}

}  // namespace

void registerExceptions(py::module_& m) {
    // Base types come first, as each derived type is built on a pointer set above it. StateError,
    // Cancelled and NoResult can thus be caught as Error or as RuntimeError.
    g_error = newException(m, "Error", PyExc_RuntimeError,
                           "Base of the failures reported by the library that are not bad arguments.");
    g_stateError = newException(m, "StateError", g_error,
                                "A call out of order: no picture loaded, the session closed, or the "
                                "process's one picture held by another session.");
    g_cancelled = newException(m, "Cancelled", g_error,
                               "The gesture was cancelled (Session.cancel); the session shows what it "
                               "showed before and the history is unchanged.");
    g_noResult = newException(m, "NoResult", g_error,
                              "The library gave no result within its time limit; nothing changed.");
    g_cutWarning = newException(m, "CutWarning", PyExc_UserWarning,
                                "A box cut ran and its result is shown, but it is rarely what was meant.");
    g_noObject = newException(m, "NoObjectWarning", g_cutWarning,
                              "A box cut found no object inside the box: the mask is all background.");
    g_wholePicture = newException(m, "WholePictureWarning", g_cutWarning,
                                  "The box covers the whole picture, so nothing outside it shows what "
                                  "the background looks like: draw it around the object.");
}

void raiseIfFailed(const KitStatus& result, const char* call) {
    if (result.status == ZORVSE_HOST_OK) return;
    const std::string message = withCallName(result.message, call);
    if (zorvseHostShowsResult(result.status)) {
        // A box cut's warnings: its result is shown. Level 2 is the caller
        // of the package's Python function that made this call.
        PyObject* category = result.status == ZORVSE_HOST_NO_OBJECT ? g_noObject
                             : result.status == ZORVSE_HOST_WHOLE_PICTURE ? g_wholePicture
                                                                          : g_cutWarning;
        // The result is nonzero when a warnings filter turns the warning into an exception, which
        // is then already set and only needs throwing.
        if (PyErr_WarnEx(category, message.c_str(), 2) != 0) throw py::error_already_set();
        return;
    }
    switch (result.status) {
        case ZORVSE_HOST_BAD_ARGUMENT: raise(PyExc_ValueError, message);
        case ZORVSE_HOST_BAD_STATE: raise(g_stateError, message);
        case ZORVSE_HOST_NO_MEMORY: raise(PyExc_MemoryError, message);
        case ZORVSE_HOST_CANCELLED: raise(g_cancelled, message);
        case ZORVSE_HOST_NO_RESULT: raise(g_noResult, message);
        // A status without a case of its own keeps its number in the text, which then ends in,
        // say, "(status 42)".
        default: raise(g_error, message + " (status " + std::to_string(result.status) + ")");
    }
}

void raiseStateError(const std::string& message) { raise(g_stateError, message); }
void raiseTypeError(const std::string& message) { raise(PyExc_TypeError, message); }
void raiseValueError(const std::string& message) { raise(PyExc_ValueError, message); }

}  // namespace zorvse_py
