"""Cuts an object out of a photo from a box and the user's gestures.

``cut_box(image, rect)`` cuts once; a ``Session`` refines a cut with
outlines, brushes and touch-ups, with undo and redo. Images are numpy uint8
arrays (H x W x 3 RGB or BGR, H x W x 4 RGBA or BGRA, H x W grey) or PIL
images; masks are H x W bool arrays with True where the object is (or uint8
0/255 with ``dtype=numpy.uint8``). The library's log goes to the ``logging``
logger "zorvse" and prints nothing unless asked (``set_log_level``). See the
README beside this package.
"""

from __future__ import annotations

import logging
import sys
from typing import TYPE_CHECKING, Any, List, NamedTuple, Optional, Sequence, Tuple, Union

try:
    from . import _zorvse
except ImportError as e:  # a build tree with the Python side only (e.g. after scripts/demo)
    raise ImportError(
        f"zorvse: the native module _zorvse is missing or cannot load beside {__file__} ({e}); "
        "build the CMake target zorvse_python or install the package (bindings/python/README.md)"
    ) from e
from ._zorvse import (
    Cancelled,
    CutWarning,
    Error,
    NoObjectWarning,
    NoResult,
    StateError,
    WholePictureWarning,
)

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt

    # An H x W (x 3 or 4) uint8 array, or a PIL image.
    Image = Union[npt.NDArray[np.uint8], Any]
    Points = Union[npt.ArrayLike, Sequence[Tuple[int, int]]]
    Rect = Sequence[int]
    Order = Optional[str]

__all__ = [
    "cut_box",
    "Session",
    "Contour",
    "set_log_level",
    "Error",
    "StateError",
    "Cancelled",
    "NoResult",
    "CutWarning",
    "NoObjectWarning",
    "WholePictureWarning",
]
__version__ = "0.1.0"

# The library's log lines arrive as records of this logger (INFO, WARNING,
# ERROR; the library's tag in the record's `tag`), passed on when the call
# that logged them returns. As a library should, it prints nothing itself
# unless set_log_level says so.
log = logging.getLogger("zorvse")
log.addHandler(logging.NullHandler())
_stderr: Optional[logging.Handler] = None

_LEVELS = {"info": logging.INFO, "warning": logging.WARNING, "error": logging.ERROR}


def set_log_level(level: Union[str, int, None]) -> None:
    """Chooses which of the library's log lines are printed on standard error.

    level: "info" (everything), "warning", "error" (or logging.INFO, ...)
    prints the lines at that level and above, as "zorvse: INFO: ...";
    "off" prints none and drops them; None returns to the default, where the
    lines go to the logger "zorvse" and are shown only as the program's own
    logging configuration says (nothing without one).
    """
    global _stderr
    if isinstance(level, str) and level.lower() == "off":
        chosen: Optional[int] = logging.CRITICAL + 1
    elif isinstance(level, str) and level.lower() in _LEVELS:
        chosen = _LEVELS[level.lower()]
    elif level is None or (isinstance(level, int) and not isinstance(level, bool)):
        chosen = level
    else:
        raise ValueError(
            f"set_log_level: level must be 'info', 'warning', 'error', 'off', a logging level or None; got {level!r}"
        )
    if _stderr is not None:
        log.removeHandler(_stderr)
        _stderr = None
    log.propagate = chosen is None
    log.setLevel(logging.NOTSET if chosen is None else chosen)
    if chosen is not None and chosen <= logging.CRITICAL:
        _stderr = logging.StreamHandler(sys.stderr)
        _stderr.setFormatter(logging.Formatter("%(name)s: %(levelname)s: %(message)s"))
        log.addHandler(_stderr)


def cut_box(image: Image, rect: Optional[Rect] = None, order: Order = None, dtype: Any = bool) -> Any:
    """Cuts the object inside a box out of a picture and returns its mask.

    image: an H x W x 3 uint8 array in 'rgb' (the default) or 'bgr' order,
    H x W x 4 in 'rgba' (the default for 4 channels) or 'bgra' (alpha
    ignored), an H x W grey array, or a PIL image (leave order out). order is
    case-insensitive. rect: (x1, y1, x2, y2), corners inclusive, in either
    order, clipped to the picture; None cuts inside the centred box that
    ``zorvse-cut box`` takes without --rect (a tenth of each side, rounded
    down, left out on every side). Returns an H x W mask: bool with True
    where the object is, or with dtype=numpy.uint8, 255 there and 0
    elsewhere.

    A box that finds no object returns an all-background mask and warns with
    zorvse.NoObjectWarning; one that covers the whole picture returns its
    mask and warns with zorvse.WholePictureWarning (both zorvse.CutWarning).
    Raises TypeError or ValueError for a bad argument, zorvse.StateError
    while a Session is open (the library keeps one picture per process),
    zorvse.NoResult when the library ran over its time limit. The GIL is
    released during the cut; calls from several threads run one after another.
    """
    return _zorvse.cut_box(image, rect, order, dtype)


class Contour(NamedTuple):
    """One contour of an outline: points, an M x 2 int32 array of (x, y)
    pixels along it, and hole, False for an edge around the object (or one
    of its separate parts) and True for the edge of a hole in it."""

    points: Any
    hole: bool


class Session(_zorvse.Session):
    """An interactive session on one picture: a box cut, then outlines,
    brushes and touch-ups refining it, with undo and redo.

    The library keeps one picture per process, so only one Session may be
    open at a time (another raises zorvse.StateError, and so does cut_box
    while one is open). Close it with close() or use it as a context manager.

    Gestures raise ValueError for a bad argument (a rectangle with no pixel in
    the picture, a radius below 1, too few points), zorvse.StateError before a
    picture is loaded or after close(), zorvse.Cancelled when cancel() stopped
    them and zorvse.NoResult when the library ran over its time limit; after
    the last two nothing changed: the session shows what it showed before and
    the history is as it was. A box cut that finds no object, or covers the
    whole picture, warns (zorvse.NoObjectWarning, zorvse.WholePictureWarning)
    and its result is shown and in the history.

    The GIL is released while the library works, so other Python threads run
    and cancel() may be called from any of them.
    """

    def load(self, image: Image, order: Order = None) -> None:
        """Loads a picture, as cut_box takes it (an array in the given order,
        grey, or a PIL image). The samples are copied; any row stride is read
        in place, other layouts are copied once. Replaces the picture and the
        history: the session shows no result until the first gesture."""
        _zorvse.Session.load(self, image, order)

    def box_cut(self, rect: Optional[Rect] = None) -> None:
        """Cuts the object inside rect = (x1, y1, x2, y2), corners inclusive,
        in either order, clipped to the picture; None takes the centred box
        of cut_box. Warns with zorvse.NoObjectWarning when the box holds no
        object (the mask shown is then all background) and with
        zorvse.WholePictureWarning when it covers the whole picture."""
        _zorvse.Session.box_cut(self, rect)

    def outline(self, points: Points, add: bool = True) -> None:
        """A closed outline (3 or more points, the last joining the first):
        add=True adds its inside to the object, add=False removes it; the cut
        is refined around it. points: an N x 2 integer array (or N x 1 x 2, as
        cv2.findContours gives) or a sequence of (x, y); clamped to the
        picture."""
        _zorvse.Session.outline(self, points, add)

    def brush(self, points: Points, radius: int, foreground: bool = True) -> None:
        """A brush of the given radius (>= 1) along the points (1 or more):
        foreground=True marks object, False background; the cut is refined
        around it."""
        _zorvse.Session.brush(self, points, radius, foreground)

    def touch_up(self, points: Points, radius: int, foreground: bool = True) -> None:
        """The same brush applied straight onto the mask shown, without a cut."""
        _zorvse.Session.touch_up(self, points, radius, foreground)

    def undo(self) -> None:
        """One step back in the history; past the first result the mask is empty."""
        _zorvse.Session.undo(self)

    def redo(self) -> None:
        """One step forward in the history; nothing happens without one."""
        _zorvse.Session.redo(self)

    def reset(self) -> None:
        """Forgets every result and the history; the picture stays."""
        _zorvse.Session.reset(self)

    def can_undo(self) -> bool:
        """True when undo() would leave a result to show."""
        return _zorvse.Session.can_undo(self)

    def can_redo(self) -> bool:
        """True when redo() would step forward."""
        return _zorvse.Session.can_redo(self)

    def cancel(self) -> None:
        """Asks the gesture running on another thread to stop and returns at
        once; that gesture then raises zorvse.Cancelled. Without a gesture
        running it does nothing (a later gesture runs normally)."""
        _zorvse.Session.cancel(self)

    def busy(self) -> bool:
        """True while a gesture of this session runs (on any thread)."""
        return _zorvse.Session.busy(self)

    def mask(self, dtype: Any = bool) -> Any:
        """The mask shown: H x W, bool with True where the object is, or with
        dtype=numpy.uint8, 255 there and 0 elsewhere (all background without
        a result)."""
        return _zorvse.Session.mask(self, dtype)

    def outlines(self) -> List[Any]:
        """The outline of the result shown: a list of contours, each an M x 2
        int32 array of (x, y) points; empty without a result. The object's
        outer edges come first, then the edges of its holes, each largest
        (by enclosed area) first; contours() says which are holes."""
        return _zorvse.Session.outlines(self)

    def contours(self) -> List[Contour]:
        """The contours of outlines(), in the same order, each a
        zorvse.Contour (points, hole): hole is False for the object's outer
        edges, which come first, and True for the edges of its holes."""
        arrays, outer = _zorvse.Session.contours(self)
        return [Contour(points, i >= outer) for i, points in enumerate(arrays)]

    def preview(self, order: str = "rgb") -> Any:
        """The picture with the outline of the result shown painted in yellow,
        as the app shows it: H x W x 3 uint8 in 'rgb' (the default) or 'bgr'
        order, or H x W x 4 in 'rgba' or 'bgra' (alpha 255)."""
        return _zorvse.Session.preview(self, order)

    @property
    def shape(self) -> Optional[Tuple[int, int]]:
        """(height, width) of the loaded picture, or None without one."""
        return super().shape

    @property
    def closed(self) -> bool:
        """True after close()."""
        return super().closed

    def close(self) -> None:
        """Frees the picture and everything of the session (after a gesture
        still running on another thread ends); safe to call again. Another
        Session may open after it."""
        _zorvse.Session.close(self)

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()
