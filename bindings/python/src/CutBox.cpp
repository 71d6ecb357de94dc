/*
 * Runs a whole cut in one call: the arguments are checked and the mask allocated first, then
 * inside runAlone the picture is loaded, cut, read out as a mask and closed, and only afterwards
 * are log lines and errors passed to Python.
 */
#include "CutBox.h"

#include <pybind11/numpy.h>

#include <cstdint>

#include "Arguments.h"
#include "Errors.h"
#include "KitCall.h"
#include "LogLines.h"
#include "PictureOwner.h"
#include "PixelWords.h"
#include "ZORVSEHost.h"

namespace py = pybind11;

namespace zorvse_py {

namespace {

py::array cutBox(const py::object& image, const py::object& rect, const py::object& order,
                 const py::object& dtype) {
    const char* call = "cut_box";
    const ImageArgument img = imageArgument(call, image, order);
    const RectArgument r = rect.is_none() ? centredBox(img.width, img.height) : rectArgument(call, rect);
    const MaskValues values = maskValues(call, dtype);
    OneShotGuard guard(call);
    resetNativeSeconds();
    py::array mask = newMask(values, img.width, img.height);
    auto* bytes = static_cast<std::uint8_t*>(mask.mutable_data());
    KitStatus status;
    guard.runAlone([&] {
        status = loadPicture(img);
        if (status.status == ZORVSE_HOST_OK) status = kitCall([&] { return zorvseHostBoxCut(r.x1, r.y1, r.x2, r.y2); });
        if (zorvseHostShowsResult(status.status)) {
            // The box's warning, if any, outlives the mask's call.
            const KitStatus masked = kitCall([&] {
                return zorvseHostMask(bytes, static_cast<size_t>(img.width) * img.height, values.object,
                                      values.background);
            });
            if (masked.status != ZORVSE_HOST_OK) status = masked;
        }
        // Runs whatever happened above, so a failed cut does not leave the picture loaded; its own
        // status is dropped and the earlier one kept.
        kitCall([] {
            zorvseHostClose();
            return ZORVSE_HOST_OK;
        });
    });
    forwardLibraryLog();
    // A failure throws here, so a mask that was left uninitialised is not returned; a box warning
    // normally lets the filled one through.
    raiseIfFailed(status, call);
    return mask;
}

}  // namespace

void bindCutBox(py::module_& m) {
    m.def("cut_box", &cutBox, py::arg("image"), py::arg("rect"), py::arg("order"), py::arg("dtype"),
          "The native side of zorvse.cut_box (which documents it).");
}

}  // namespace zorvse_py
