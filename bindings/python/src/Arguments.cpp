/*
 * Checks Python arguments and reduces them to plain C++ values: a sample pointer, ints, flat point
 * lists, mask byte values. A bad argument ends in an exception whose text is built from prefix,
 * the expectation and describe. imageArgument has the longest path: a PIL image first becomes an
 * array with an order, grey is widened to three channels, the order is matched against the channel
 * count, and a layout that is not packed is copied. Nothing is kept between calls, but the sample
 * pointer is good only while the array beside it is held.
 */
#include "Arguments.h"

#include <cctype>
#include <climits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Errors.h"
#include "ZORVSEHost.h"

namespace py = pybind11;

namespace zorvse_py {

namespace {

std::string shapeText(const py::array& a) {
    std::string s = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i) {
        if (i) s += ", ";
        s += std::to_string(a.shape(i));
    }
    return s + (a.ndim() == 1 ? ",)" : ")");
}

std::string withArticle(const std::string& noun) {
    // "a uint8 array": a u that sounds as "you" takes "a".
    const bool vowel = !noun.empty() && std::string("aeio").find(noun[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + noun;
}

std::string prefix(const char* call, const char* name) {
    return std::string(call) + ": " + name + " must be ";
}

struct Order {
    int code;
    int channels;
};

Order parseOrder(const char* call, const py::handle& order) {
    if (!py::isinstance<py::str>(order))
        raiseTypeError(prefix(call, "order") + "one of 'rgb', 'bgr', 'rgba', 'bgra'; got " + describe(order));
    std::string text = order.cast<std::string>();
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "rgb") return {ZORVSE_HOST_RGB, 3};
    if (text == "bgr") return {ZORVSE_HOST_BGR, 3};
    if (text == "rgba") return {ZORVSE_HOST_RGBA, 4};
    if (text == "bgra") return {ZORVSE_HOST_BGRA, 4};
    raiseValueError(prefix(call, "order") + "one of 'rgb', 'bgr', 'rgba', 'bgra'; got '" +
                    order.cast<std::string>() + "'");
}

py::module_ numpy() { return py::module_::import("numpy"); }

// A PIL image when PIL is in use (it is never imported here), else None.
bool isPilImage(const py::handle& value) {
    // Looking in sys.modules is enough: if PIL.Image was never imported, the value cannot be one
    // of its images.
    const py::object pil = py::module_::import("sys").attr("modules").attr("get")("PIL.Image");
    return !pil.is_none() && py::isinstance(value, pil.attr("Image"));
}

// A PIL image as an array and the order its mode says: RGB and RGBA as
// they are, L as grey, every other mode converted to RGB by PIL.
std::pair<py::object, py::object> pilSamples(const char* call, const py::handle& image, const py::handle& order) {
    const std::string mode = image.attr("mode").cast<std::string>();
    if (!order.is_none())
        raiseValueError(prefix(call, "order") + "left out for a PIL image, whose mode ('" + mode +
                        "') says the order; got " + py::repr(order).cast<std::string>());
    if (mode == "RGB" || mode == "RGBA" || mode == "L")
        return {numpy().attr("asarray")(image), mode == "RGBA" ? py::str("rgba") : py::str("rgb")};
    return {numpy().attr("asarray")(image.attr("convert")("RGB")), py::str("rgb")};
}

// An ndarray as given, or numpy's view of an array-like; TypeError when
// numpy cannot make one.
py::array asArray(const char* call, const char* name, const py::handle& value, const char* expected) {
    if (py::isinstance<py::array>(value)) return py::reinterpret_borrow<py::array>(value);
    try {
        return py::module_::import("numpy").attr("asarray")(value);
    } catch (py::error_already_set& e) {
        // numpy's ValueError is a ragged nesting; anything else is not array-like.
        const std::string message = prefix(call, name) + expected + "; got " + describe(value);
        if (e.matches(PyExc_ValueError)) raiseValueError(message + " that is not rectangular");
        raiseTypeError(message);
    }
}

}  // namespace

int orderArgument(const char* call, const py::handle& order) { return parseOrder(call, order).code; }

std::string describe(const py::handle& value) {
    if (value.is_none()) return "None";
    if (py::isinstance<py::array>(value)) {
        const py::array a = py::reinterpret_borrow<py::array>(value);
        return withArticle(std::string(py::str(a.dtype())) + " array of shape " + shapeText(a));
    }
    return withArticle(py::str(value.get_type().attr("__name__")));
}

ImageArgument imageArgument(const char* call, const py::handle& givenImage, const py::handle& givenOrder) {
    py::object image = py::reinterpret_borrow<py::object>(givenImage);
    py::object orderText = py::reinterpret_borrow<py::object>(givenOrder);
    if (isPilImage(image)) std::tie(image, orderText) = pilSamples(call, image, orderText);
    const std::string anyShape = "a uint8 array of shape (height, width), (height, width, 3) or (height, width, 4)";
    // Unlike points, an image is not converted from a list: it must already be an ndarray.
    // Comparing dtypes by identity works because numpy keeps one object for its built-in uint8.
    if (!py::isinstance<py::array>(image) ||
        !py::reinterpret_borrow<py::array>(image).dtype().is(py::dtype::of<std::uint8_t>()))
        raiseTypeError(prefix(call, "image") + anyShape + " or a PIL image; got " + describe(image));
    py::array a = py::reinterpret_borrow<py::array>(image);
    if (!orderText.is_none()) parseOrder(call, orderText);  // a bad order is reported first

    // Grey (H x W or H x W x 1) goes in as RGB, whatever the order says.
    if (a.ndim() == 2 || (a.ndim() == 3 && a.shape(2) == 1)) {
        if (a.ndim() == 3) a = a.attr("reshape")(a.shape(0), a.shape(1));
        // A last axis of length 1 is repeated three times, so a grey 4 x 5 picture becomes 4 x 5 x
        // 3 and its value 90 the pixel 90, 90, 90.
        a = numpy().attr("repeat")(a.attr("reshape")(a.shape(0), a.shape(1), 1), 3, py::arg("axis") = 2);
        orderText = py::str("rgb");
    }
    if (a.ndim() != 3) raiseValueError(prefix(call, "image") + anyShape + "; got " + describe(a));
    if (orderText.is_none()) {
        if (a.shape(2) != 3 && a.shape(2) != 4)
            raiseValueError(prefix(call, "image") + anyShape + "; got " + describe(a));
        orderText = py::str(a.shape(2) == 3 ? "rgb" : "rgba");
    }
    const Order o = parseOrder(call, orderText);
    // The order must agree with the last axis: 'rgba' asks for 4 channels, so a (4, 5, 3) array is
    // refused here.
    if (a.shape(2) != o.channels)
        raiseValueError(prefix(call, "image") + "a uint8 array of shape (height, width, " +
                        std::to_string(o.channels) + ") for order '" + orderText.cast<std::string>() +
                        "'; got " + describe(a));
    // Must come before the casts to int below, which could not hold a larger side.
    if (a.shape(0) > INT_MAX || a.shape(1) > INT_MAX)
        raiseValueError(prefix(call, "image") + "at most " + std::to_string(INT_MAX) +
                        " pixels on a side; got shape " + shapeText(a));

    // Packed pixels in each row with rows any distance apart go as they are;
    // anything else (columns or channels strided, flipped, broadcast) is
    // copied once into a contiguous array.
    const bool rowsPacked = a.strides(2) == 1 && a.strides(1) == o.channels &&
                            a.strides(0) >= a.shape(1) * o.channels;
    // For RGB 5 pixels wide, strides (16, 3, 1) pass since 16 >= 15, and the rows go on with
    // rowBytes 16. Taking every second column gives a pixel stride of 6 and turning the rows
    // upside down a negative row stride, so both are copied. An empty array has nothing to copy.
    if (!rowsPacked && a.size() > 0)
        a = numpy().attr("ascontiguousarray")(a);

    ImageArgument out;
    out.height = static_cast<int>(a.shape(0));
    out.width = static_cast<int>(a.shape(1));
    out.rowBytes = rowsPacked ? static_cast<std::size_t>(a.strides(0))
                              : static_cast<std::size_t>(a.shape(1)) * o.channels;
    // The pointer survives the move below: moving a py::array hands over the reference and leaves
    // its buffer where it is.
    out.samples = static_cast<const std::uint8_t*>(a.data());
    out.order = o.code;
    out.array = std::move(a);
    return out;
}

// Corners are inclusive, hence the - 1. For 105 x 48 the margins are 10 and 4, giving (10, 4, 94,
// 43); a side under 10 pixels has margin 0 and is covered whole.
RectArgument centredBox(int width, int height) {
    const int mx = width / 10, my = height / 10;
    return {mx, my, width - 1 - mx, height - 1 - my};
}

MaskValues maskValues(const char* call, const py::handle& dtype) {
    const char* expected = "bool or numpy.uint8 (0 and 255)";
    py::dtype d;
    try {
        d = py::reinterpret_steal<py::dtype>(numpy().attr("dtype")(dtype).release());
    } catch (py::error_already_set&) {
        raiseTypeError(prefix(call, "dtype") + expected + "; got " + describe(dtype));
    }
    // Both kinds take one byte per pixel, and 1 and 0 are the bytes numpy stores for True and
    // False, so mask bytes can be written straight into a bool array.
    if (d.is(py::dtype::of<bool>())) return {true, 1, 0};
    if (d.is(py::dtype::of<std::uint8_t>())) return {false, 255, 0};
    raiseTypeError(prefix(call, "dtype") + expected + "; got " + std::string(py::str(d)));
}

// Rows come first in the shape and the layout is contiguous C order, so the buffer can be filled
// as width * height bytes, row after row.
py::array newMask(const MaskValues& values, int width, int height) {
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width)};
    if (values.isBool) return py::array_t<bool>(shape);
    return py::array_t<std::uint8_t>(shape);
}

bool boolArgument(const char* call, const char* name, const py::handle& value) {
    if (PyBool_Check(value.ptr())) return value.ptr() == Py_True;
    if (py::isinstance(value, numpy().attr("bool_"))) return value.cast<bool>();
    raiseTypeError(prefix(call, name) + "True or False; got " + describe(value));
}

RectArgument rectArgument(const char* call, const py::handle& rect) {
    const char* expected = "a sequence of four integers (x1, y1, x2, y2)";
    // A string is a sequence too, so it is turned away by name; otherwise '1234' would pass the
    // count and fail later with a message about rect x1.
    if (py::isinstance<py::str>(rect) || !PySequence_Check(rect.ptr()))
        raiseTypeError(prefix(call, "rect") + expected + "; got " + describe(rect));
    const py::sequence seq = py::reinterpret_borrow<py::sequence>(rect);
    if (seq.size() != 4)
        raiseValueError(prefix(call, "rect") + expected + "; got " + std::to_string(seq.size()) + " values");
    int v[4];
    static const char* names[4] = {"rect x1", "rect y1", "rect x2", "rect y2"};
    // Each value is checked under its own name, so (1, 2, 3.5, 4) reports "rect x2 must be an
    // integer; got a float". The order of the corners and whether they lie in the picture are not
    // checked here.
    for (int i = 0; i < 4; ++i) v[i] = intArgument(call, names[i], seq[i]);
    return {v[0], v[1], v[2], v[3]};
}

// Python's bool is a subclass of int with its own __index__, so it needs the separate test;
// without it True would pass as 1.
int intArgument(const char* call, const char* name, const py::handle& value) {
    // operator.index: ints and numpy integers, never floats.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        raiseTypeError(prefix(call, name) + "an integer; got " + describe(value));
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    // For a value beyond long long this returns -1 and reports it through overflow without
    // raising. The flag must be tested too: 2**70 gives -1, which the range test alone would
    // accept.
    const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || v < INT_MIN || v > INT_MAX)
        raiseValueError(prefix(call, name) + "an integer within the 32-bit range; got " +
                        py::repr(number).cast<std::string>());
    return static_cast<int>(v);
}

std::vector<std::int32_t> pointsArgument(const char* call, const py::handle& points) {
    const char* expected = "an N x 2 integer array (or N x 1 x 2, as cv2.findContours gives) or a sequence of (x, y) integer pairs";
    if (py::isinstance<py::str>(points) || points.is_none())
        raiseTypeError(prefix(call, "points") + expected + "; got " + describe(points));
    py::array a = asArray(call, "points", points, expected);
    // Must precede the kind test: numpy makes an empty list a float64 array, which would be
    // refused as not integer.
    if (a.size() == 0) return {};  // the kit says how many points the gesture needs
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u')
        raiseTypeError(prefix(call, "points") + expected + "; got " + describe(a));
    if (a.ndim() == 3 && a.shape(1) == 1 && a.shape(2) == 2) a = a.attr("reshape")(a.shape(0), 2);
    if (a.ndim() != 2 || a.shape(1) != 2)
        raiseValueError(prefix(call, "points") + expected + "; got " + describe(a));
    // Compared as Python integers, so uint64 values keep their full size. This has to happen
    // before the conversion below, since forcecast would quietly wrap 4294967295 to -1.
    const py::int_ low = a.attr("min")(), high = a.attr("max")();
    if (low < py::int_(INT32_MIN) || high > py::int_(INT32_MAX))
        raiseValueError(prefix(call, "points") + "within the 32-bit range; got values from " +
                        py::repr(low).cast<std::string>() + " to " + py::repr(high).cast<std::string>());
    // size counts coordinates, two to a point, so the message halves the limit to 1073741823
    // points.
    if (a.size() > INT_MAX)
        raiseValueError(prefix(call, "points") + "at most " + std::to_string(INT_MAX / 2) + " points; got " +
                        std::to_string(a.shape(0)));
    // c_style puts the values in row order whatever strides were given, so [[1, 2], [3, 4]] comes
    // out as 1, 2, 3, 4.
    const auto flat = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>::ensure(a);
    if (!flat) throw py::error_already_set();
    return std::vector<std::int32_t>(flat.data(), flat.data() + flat.size());
}

}  // namespace zorvse_py
