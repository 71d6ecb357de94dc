#include "Arguments.h"

#include <climits>
#include <string>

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
    const bool vowel = !noun.empty() && std::string("aeiou").find(noun[0]) != std::string::npos;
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
    const std::string text = order.cast<std::string>();
    if (text == "rgb") return {ZORVSE_HOST_RGB, 3};
    if (text == "bgr") return {ZORVSE_HOST_BGR, 3};
    if (text == "rgba") return {ZORVSE_HOST_RGBA, 4};
    if (text == "bgra") return {ZORVSE_HOST_BGRA, 4};
    raiseValueError(prefix(call, "order") + "one of 'rgb', 'bgr', 'rgba', 'bgra'; got '" + text + "'");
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

ImageArgument imageArgument(const char* call, const py::handle& image, const py::handle& order) {
    const Order o = parseOrder(call, order);
    const std::string expected = "a uint8 array of shape (height, width, " + std::to_string(o.channels) +
                                 ") for order '" + order.cast<std::string>() + "'";
    if (!py::isinstance<py::array>(image))
        raiseTypeError(prefix(call, "image") + expected + "; got " + describe(image));
    py::array a = py::reinterpret_borrow<py::array>(image);
    if (!a.dtype().is(py::dtype::of<std::uint8_t>()))
        raiseTypeError(prefix(call, "image") + expected + "; got " + describe(image));
    if (a.ndim() != 3 || a.shape(2) != o.channels)
        raiseValueError(prefix(call, "image") + expected + "; got " + describe(image));
    if (a.shape(0) > INT_MAX || a.shape(1) > INT_MAX)
        raiseValueError(prefix(call, "image") + "at most " + std::to_string(INT_MAX) +
                        " pixels on a side; got shape " + shapeText(a));

    // Packed pixels in each row with rows any distance apart go as they are;
    // anything else (columns or channels strided, flipped, broadcast) is
    // copied once into a contiguous array.
    const bool rowsPacked = a.strides(2) == 1 && a.strides(1) == o.channels &&
                            a.strides(0) >= a.shape(1) * o.channels;
    if (!rowsPacked && a.size() > 0)
        a = py::module_::import("numpy").attr("ascontiguousarray")(a);

    ImageArgument out;
    out.height = static_cast<int>(a.shape(0));
    out.width = static_cast<int>(a.shape(1));
    out.rowBytes = rowsPacked ? static_cast<std::size_t>(a.strides(0))
                              : static_cast<std::size_t>(a.shape(1)) * o.channels;
    out.samples = static_cast<const std::uint8_t*>(a.data());
    out.order = o.code;
    out.array = std::move(a);
    return out;
}

RectArgument rectArgument(const char* call, const py::handle& rect) {
    const char* expected = "a sequence of four integers (x1, y1, x2, y2)";
    if (py::isinstance<py::str>(rect) || !PySequence_Check(rect.ptr()))
        raiseTypeError(prefix(call, "rect") + expected + "; got " + describe(rect));
    const py::sequence seq = py::reinterpret_borrow<py::sequence>(rect);
    if (seq.size() != 4)
        raiseValueError(prefix(call, "rect") + expected + "; got " + std::to_string(seq.size()) + " values");
    int v[4];
    static const char* names[4] = {"rect x1", "rect y1", "rect x2", "rect y2"};
    for (int i = 0; i < 4; ++i) v[i] = intArgument(call, names[i], seq[i]);
    return {v[0], v[1], v[2], v[3]};
}

int intArgument(const char* call, const char* name, const py::handle& value) {
    // operator.index: ints and numpy integers, never floats.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        raiseTypeError(prefix(call, name) + "an integer; got " + describe(value));
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || v < INT_MIN || v > INT_MAX)
        raiseValueError(prefix(call, name) + "an integer within the 32-bit range; got " +
                        py::repr(number).cast<std::string>());
    return static_cast<int>(v);
}

std::vector<std::int32_t> pointsArgument(const char* call, const py::handle& points) {
    const char* expected = "an N x 2 integer array or a sequence of (x, y) integer pairs";
    if (py::isinstance<py::str>(points) || points.is_none())
        raiseTypeError(prefix(call, "points") + expected + "; got " + describe(points));
    const py::array a = asArray(call, "points", points, expected);
    if (a.size() == 0) return {};  // the kit says how many points the gesture needs
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u')
        raiseTypeError(prefix(call, "points") + expected + "; got " + describe(a));
    if (a.ndim() != 2 || a.shape(1) != 2)
        raiseValueError(prefix(call, "points") + expected + "; got " + describe(a));
    const py::int_ low = a.attr("min")(), high = a.attr("max")();
    if (low < py::int_(INT32_MIN) || high > py::int_(INT32_MAX))
        raiseValueError(prefix(call, "points") + "within the 32-bit range; got values from " +
                        py::repr(low).cast<std::string>() + " to " + py::repr(high).cast<std::string>());
    if (a.size() > INT_MAX)
        raiseValueError(prefix(call, "points") + "at most " + std::to_string(INT_MAX / 2) + " points; got " +
                        std::to_string(a.shape(0)));
    const auto flat = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>::ensure(a);
    if (!flat) throw py::error_already_set();
    return std::vector<std::int32_t>(flat.data(), flat.data() + flat.size());
}

}  // namespace zorvse_py
