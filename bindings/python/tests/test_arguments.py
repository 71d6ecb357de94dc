"""Wrong arguments raise TypeError (type, dtype) or ValueError (shape,
value) naming the call, the argument, what it takes and what it got, and
never printing the arrays given."""

import numpy as np
import pytest

import zorvse
from conftest import blobs_picture

IMG, _, _, RECT = blobs_picture(64, 48)


def cut(image=IMG, rect=RECT, **kw):
    return lambda: zorvse.cut_box(image, rect, **kw)


class on_session:
    """A call made on a session showing a box cut of IMG."""

    def __init__(self, verb):
        self.verb = verb


CASES = {
    # images
    "float image": (cut(IMG.astype(np.float64)), TypeError, ["cut_box", "image", "uint8", "float64 array of shape (48, 64, 3)"]),
    "image as a list": (cut(IMG.tolist()), TypeError, ["image", "uint8 array", "got a list"]),
    "five channels": (cut(np.zeros((48, 64, 5), np.uint8)), ValueError, ["image", "(height, width), (height, width, 3) or (height, width, 4)", "shape (48, 64, 5)"]),
    "3-d grey for rgba": (cut(np.zeros((48, 64, 2), np.uint8), order="RGBA"), ValueError, ["(height, width, 4) for order 'RGBA'", "shape (48, 64, 2)"]),
    "3 channels for rgba": (cut(order="rgba"), ValueError, ["(height, width, 4) for order 'rgba'", "shape (48, 64, 3)"]),
    "4 channels for bgr": (cut(np.zeros((4, 4, 4), np.uint8), order="bgr"), ValueError, ["(height, width, 3) for order 'bgr'"]),
    "unknown order": (cut(order="hsv"), ValueError, ["order", "'rgb', 'bgr', 'rgba', 'bgra'", "got 'hsv'"]),
    "order not a string": (cut(order=3), TypeError, ["order", "got an int"]),
    "empty image": (cut(np.zeros((0, 5, 3), np.uint8)), ValueError, ["cut_box", "not positive"]),
    "session load of int16": (on_session(lambda s: s.load(IMG.astype(np.int16))), TypeError, ["Session.load", "image", "int16"]),
    # rectangles
    "three corners": (cut(rect=(1, 2, 3)), ValueError, ["rect", "four integers", "got 3 values"]),
    "float corner": (cut(rect=(1.0, 2, 3, 4)), TypeError, ["rect x1", "an integer", "got a float"]),
    "rect as a string": (cut(rect="1234"), TypeError, ["rect", "got a str"]),
    "rect as a dict": (cut(rect={}), TypeError, ["rect", "got a dict"]),
    "corner beyond 32 bits": (cut(rect=(0, 0, 2**40, 5)), ValueError, ["rect x2", "32-bit", str(2**40)]),
    "rect outside the picture": (cut(rect=(100, 100, 200, 200)), ValueError, ["cut_box: the rectangle", "no pixel inside"]),
    # points and radii
    "float points": (on_session(lambda s: s.brush([(1.5, 2)], 3)), TypeError, ["Session.brush", "points", "N x 2 integer array", "float64"]),
    "three coordinates": (on_session(lambda s: s.brush([(1, 2, 3)], 3)), ValueError, ["points", "shape (1, 3)"]),
    "ragged points": (on_session(lambda s: s.outline([(1, 2), (3,), (4, 5)])), ValueError, ["Session.outline", "points", "not rectangular"]),
    "points as None": (on_session(lambda s: s.touch_up(None, 3)), TypeError, ["Session.touch_up", "points", "got None"]),
    "points beyond 32 bits": (on_session(lambda s: s.brush(np.array([[1, 2**40]]), 3)), ValueError, ["points", "32-bit"]),
    "float radius": (on_session(lambda s: s.brush([(1, 2)], 2.5)), TypeError, ["Session.brush", "radius", "an integer", "got a float"]),
    "radius 0": (on_session(lambda s: s.brush([(1, 2)], 0)), ValueError, ["Session.brush", "radius"]),
    "no points": (on_session(lambda s: s.brush([], 3)), ValueError, ["Session.brush", "point"]),
    "two-point outline": (on_session(lambda s: s.outline([(1, 2), (3, 4)])), ValueError, ["Session.outline", "2 points", "at least 3"]),
    "contour of 3 coordinates": (on_session(lambda s: s.outline(np.zeros((4, 1, 3), np.int32))), ValueError, ["points", "N x 1 x 2", "shape (4, 1, 3)"]),
    # flags and the mask's dtype
    "add as a string": (on_session(lambda s: s.outline([(1, 2), (3, 4), (5, 9)], add="no")), TypeError, ["Session.outline", "add", "True or False", "got a str"]),
    "foreground as None": (on_session(lambda s: s.brush([(1, 2)], 3, foreground=None)), TypeError, ["Session.brush", "foreground", "got None"]),
    "float mask": (on_session(lambda s: s.mask(np.float32)), TypeError, ["Session.mask", "dtype", "bool or numpy.uint8", "float32"]),
    "dtype no type": (cut(dtype="nonsense"), TypeError, ["cut_box", "dtype", "got a str"]),
    # Python's own messages for the calls' signatures
    "unknown keyword": (cut(mode="x"), TypeError, ["cut_box()", "'mode'"]),
    "too many arguments": (on_session(lambda s: s.load(IMG, "rgb", 3)), TypeError, ["load()", "positional"]),
}


@pytest.mark.parametrize("case", CASES, ids=list(CASES))
def test_wrong_arguments_raise_clear_errors(case):
    call, error, fragments = CASES[case]
    if isinstance(call, on_session):
        with zorvse.Session() as s:
            s.load(IMG)
            s.box_cut(RECT)
            before = s.mask()
            with pytest.raises(error) as raised:
                call.verb(s)
            np.testing.assert_array_equal(s.mask(), before)  # nothing changed
    else:
        with pytest.raises(error) as raised:
            call()
    message = str(raised.value)
    for fragment in fragments:
        assert fragment in message
    assert "array(" not in message and "[[" not in message and len(message) < 300
