#include "CutBox.h"

#include <pybind11/numpy.h>

#include <cstdint>

#include "Arguments.h"
#include "Errors.h"
#include "KitCall.h"
#include "PictureOwner.h"
#include "PixelWords.h"
#include "ZORVSEHost.h"

namespace py = pybind11;

namespace zorvse_py {

namespace {

py::array cutBox(const py::object& image, const py::object& rect, const py::object& order) {
    const char* call = "cut_box";
    const ImageArgument img = imageArgument(call, image, order);
    const RectArgument r = rectArgument(call, rect);
    OneShotGuard guard(call);
    resetNativeSeconds();
    py::array_t<bool> mask({static_cast<py::ssize_t>(img.height), static_cast<py::ssize_t>(img.width)});
    auto* bytes = reinterpret_cast<std::uint8_t*>(mask.mutable_data());
    KitStatus status;
    guard.runAlone([&] {
        status = loadPicture(img);
        if (status.status == ZORVSE_HOST_OK) status = kitCall([&] { return zorvseHostBoxCut(r.x1, r.y1, r.x2, r.y2); });
        if (status.status == ZORVSE_HOST_OK) status = kitCall([&] { return zorvseHostMask(bytes, static_cast<size_t>(img.width) * img.height, 1, 0); });
        kitCall([] {
            zorvseHostClose();
            return ZORVSE_HOST_OK;
        });
    });
    raiseIfFailed(status, call);
    return std::move(mask);
}

}  // namespace

void bindCutBox(py::module_& m) {
    m.def("cut_box", &cutBox, py::arg("image"), py::arg("rect"), py::arg("order") = "rgb", R"doc(
Cuts the object inside a box out of a picture and returns its mask.

image: an H x W x 3 uint8 array in 'rgb' or 'bgr' order, or H x W x 4 in
'rgba' or 'bgra' (alpha ignored). rect: (x1, y1, x2, y2), corners inclusive,
in either order, clipped to the picture. Returns an H x W bool array, True
where the object is.

Raises TypeError or ValueError for a bad argument, zorvse.StateError while a
Session is open (the library keeps one picture per process), zorvse.NoResult
when the library ran over its time limit. The GIL is released during the cut;
cut_box calls from several threads run one after another.
)doc");
}

}  // namespace zorvse_py
