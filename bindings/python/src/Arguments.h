// Turns the Python arguments of the module's calls into what the kit takes,
// checking them first. A wrong type or dtype raises TypeError, a wrong shape
// or value ValueError, each naming the call, the argument, what was expected
// and what was given. Everything here needs the GIL.
#ifndef ZORVSE_PY_ARGUMENTS_H
#define ZORVSE_PY_ARGUMENTS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvse_py {

// A picture ready for loading (see PixelWords.h). `array` keeps the samples alive:
// the caller's own array when its rows are packed pixels (any row stride),
// otherwise a contiguous copy.
struct ImageArgument {
    pybind11::array array;
    const std::uint8_t* samples = nullptr;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
    int order = 0;  // ZORVSE_HOST_RGB, ...
};

// image: H x W x 3 uint8 for "rgb"/"bgr", H x W x 4 for "rgba"/"bgra";
// with order None, H x W x 3 is RGB and H x W x 4 RGBA. Grey (H x W, or
// H x W x 1) is taken whatever the order and goes in as RGB. A PIL image
// (order None) goes by its mode: RGB, RGBA and L as they are, others
// converted to RGB by PIL.
ImageArgument imageArgument(const char* call, const pybind11::handle& image,
                            const pybind11::handle& order);

// order: "rgb", "bgr", "rgba" or "bgra" in any case; its ZORVSE_HOST_* code.
int orderArgument(const char* call, const pybind11::handle& order);

struct RectArgument {
    int x1, y1, x2, y2;
};

// rect: a sequence of four integers (x1, y1, x2, y2), corners inclusive.
RectArgument rectArgument(const char* call, const pybind11::handle& rect);

// The box zorvse-cut box cuts without --rect: 10 % of each side (rounded
// down) left out on every side.
RectArgument centredBox(int width, int height);

// What a mask holds: dtype bool (True = object) or uint8 (255 = object, 0
// elsewhere), chosen by the dtype argument (anything numpy.dtype takes).
struct MaskValues {
    bool isBool;
    std::uint8_t object;
    std::uint8_t background;
};
MaskValues maskValues(const char* call, const pybind11::handle& dtype);

// An uninitialised height x width array of the chosen dtype.
pybind11::array newMask(const MaskValues& values, int width, int height);

// A flag: True or False (a Python or numpy bool; not an int or None).
bool boolArgument(const char* call, const char* name, const pybind11::handle& value);

// points: an N x 2 (or N x 1 x 2, cv2's contours) integer array or a
// sequence of (x, y); returned as the kit's flat x0, y0, x1, y1, ... list.
// The kit checks the count.
std::vector<std::int32_t> pointsArgument(const char* call, const pybind11::handle& points);

// An integer argument (a Python int or numpy integer; not a float or bool).
int intArgument(const char* call, const char* name, const pybind11::handle& value);

// "a float64 array of shape (4, 5, 3)", "a list", "None": how a given value
// is named in the messages.
std::string describe(const pybind11::handle& value);

}  // namespace zorvse_py

#endif
