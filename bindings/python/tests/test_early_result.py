"""Session.set_early_result: each cut's quick result reaches the callback
before the final one and never enters the history."""

import numpy as np
import pytest

import zorvse
from conftest import blobs_picture, iou


@pytest.fixture(scope="module")
def large():
    # Twenty times the working size: the cut runs in two steps.
    return blobs_picture(1600, 1000)


def test_the_quick_result_comes_first_and_stays_out_of_the_history(session, large):
    img, a, b, box = large
    session.load(img)
    session.box_cut((box[0], box[1], box[0] + 300, box[3]))
    first = session.mask()
    seen = []

    def early(mask, outlines):
        assert session.busy()
        seen.append((mask.copy(), outlines))

    session.set_early_result(early)
    session.box_cut(box)
    assert len(seen) == 1
    mask, outlines = seen[0]
    final = session.mask()
    assert mask.dtype == bool and mask.shape == final.shape
    assert iou(mask, a) > 0.95 and not np.array_equal(mask, final)
    assert outlines and all(c.ndim == 2 and c.shape[1] == 2 for c in outlines)
    session.undo()
    np.testing.assert_array_equal(session.mask(), first)
    session.redo()
    np.testing.assert_array_equal(session.mask(), final)

    session.set_early_result(None)
    session.brush([(300, 500), (400, 500)], 20, foreground=False)
    assert len(seen) == 1


def test_a_cancel_or_an_exception_in_the_callback_keeps_what_was_shown(session, large):
    img, a, b, box = large
    session.load(img)
    session.box_cut(box)
    shown = session.mask()

    def cancel(mask, outlines):
        session.cancel()

    class Refused(Exception):
        pass

    def refuse(mask, outlines):
        raise Refused("not this one")

    def call_back_in(mask, outlines):
        session.mask()

    for callback, raised in [(cancel, zorvse.Cancelled), (refuse, Refused), (call_back_in, zorvse.StateError)]:
        session.set_early_result(callback)
        with pytest.raises(raised):
            session.outline([(200, 200), (900, 200), (900, 800), (200, 800)], add=False)
        np.testing.assert_array_equal(session.mask(), shown)
        assert not session.can_redo()
    session.set_early_result(None)
    session.box_cut(box)  # runs normally again
    np.testing.assert_array_equal(session.mask(), shown)
    with pytest.raises(TypeError):
        session.set_early_result(3)
