"""Cuts an object out of a photo from a box and the user's gestures.

``cut_box(image, rect)`` cuts once; a ``Session`` refines a cut with
outlines, brushes and touch-ups, with undo and redo. Images are numpy uint8
arrays (H x W x 3 in RGB or BGR, H x W x 4 in RGBA or BGRA), masks H x W bool
arrays with True where the object is. See the README beside this package.
"""

from ._zorvse import Cancelled, Error, NoResult, Session, StateError, cut_box

__all__ = ["cut_box", "Session", "Error", "StateError", "Cancelled", "NoResult"]
__version__ = "0.1.0"
