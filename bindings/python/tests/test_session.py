"""The Session verbs: gestures change the mask where they should, the
history steps back and forth, and the one picture is held by one user."""

import numpy as np
import pytest

import zorvse
from conftest import LAYOUTS, iou


def disc(shape, cx, cy, r):
    yy, xx = np.mgrid[: shape[0], : shape[1]]
    return (xx - cx) ** 2 + (yy - cy) ** 2 <= r * r


def test_gestures_undo_and_redo(session, small):
    img, a, b, box = small
    session.load(img)
    assert session.shape == (240, 320)
    assert not session.mask().any() and not session.can_undo() and not session.can_redo()

    session.box_cut(box)
    cut = session.mask()
    assert iou(cut, a) > 0.97 and not cut[b].any()
    assert not session.can_undo()  # undo would leave nothing to show

    # The add flag reaches the library: removing around b adds nothing,
    # adding around b takes in its inside (b with it) and keeps a.
    around_b = [(220, 80), (300, 80), (300, 160), (220, 160)]
    session.outline(np.array(around_b), add=False)
    assert not (session.mask() & ~cut).any()  # never adds object
    assert not session.mask()[b].any()
    session.undo()
    session.outline(around_b, add=True)
    added = session.mask()
    yy, xx = np.mgrid[:240, :320]
    inside = (xx >= 220) & (xx <= 300) & (yy >= 80) & (yy <= 160)
    assert added[b].mean() > 0.97 and iou(added & ~inside, a) > 0.97

    # A background brush across a takes its stroke out; nothing far away moves.
    stroke = [(60, 120), (160, 120)]
    session.brush(stroke, 4, foreground=False)
    brushed = session.mask()
    assert not brushed[(abs(yy - 120) <= 3) & (xx >= 60) & (xx <= 160)].any()
    np.testing.assert_array_equal(brushed[abs(yy - 120) > 60], added[abs(yy - 120) > 60])

    # A touch-up changes exactly the disc it paints, without a cut.
    session.touch_up([(100, 60)], 6, foreground=True)
    touched = session.mask()
    assert touched[disc(touched.shape, 100, 60, 5)].all()
    changed = touched != brushed
    assert not changed[~disc(touched.shape, 100, 60, 7)].any()

    # Back through the history and forward again.
    assert session.can_undo() and not session.can_redo()
    session.undo()
    np.testing.assert_array_equal(session.mask(), brushed)
    assert session.can_redo()
    session.undo()
    np.testing.assert_array_equal(session.mask(), added)
    session.redo()
    np.testing.assert_array_equal(session.mask(), brushed)
    session.redo()
    np.testing.assert_array_equal(session.mask(), touched)
    session.redo()  # nothing to redo: nothing changes
    np.testing.assert_array_equal(session.mask(), touched)
    for _ in range(4):
        session.undo()
    assert not session.mask().any() and session.outlines() == []
    assert not session.can_undo()

    # A new box starts a new history; reset forgets it.
    session.box_cut(box)
    np.testing.assert_array_equal(session.mask(), cut)
    assert not session.can_redo()
    session.reset()
    assert not session.mask().any() and session.shape == (240, 320)


@pytest.mark.parametrize("layout", LAYOUTS, ids=list(LAYOUTS))
def test_load_reads_every_layout_in_its_channel_order(session, small, layout):
    img = small[0]
    given, order = LAYOUTS[layout](img)
    session.load(given, order=order)
    # Before a cut the preview is the plain picture.
    np.testing.assert_array_equal(session.preview(), img)
    bgra = session.preview("bgra")
    np.testing.assert_array_equal(bgra[..., :3], img[..., ::-1])
    assert (bgra[..., 3] == 255).all()


def test_outlines_trace_the_object(session, small):
    img, a, _, box = small
    session.load(img)
    session.box_cut(box)
    contours = session.outlines()
    assert len(contours) == 1
    c = contours[0]
    assert c.dtype == np.int32 and c.ndim == 2 and c.shape[1] == 2 and len(c) > 50
    mask = session.mask()
    xs, ys = c[:, 0], c[:, 1]
    assert mask[ys, xs].all()  # on the object's own edge pixels
    edge = mask & ~(np.roll(mask, 1, 0) & np.roll(mask, -1, 0) & np.roll(mask, 1, 1) & np.roll(mask, -1, 1))
    assert edge[ys, xs].mean() > 0.95
    # The preview paints them yellow.
    assert (session.preview()[ys, xs] == (255, 255, 0)).all()


def test_outlines_come_outer_edges_first_and_contours_mark_the_holes(session, small):
    img, a, _, box = small
    session.load(img)
    session.box_cut(box)
    # Met first row by row: an island above the object, a small hole above a large one.
    session.touch_up([(108, 30)], radius=4)
    session.touch_up([(108, 85)], radius=3, foreground=False)
    session.touch_up([(108, 125)], radius=12, foreground=False)
    contours = session.contours()
    assert [c.hole for c in contours] == [False, False, True, True]
    centres = [tuple(np.round((c.points.min(0) + c.points.max(0)) / 2)) for c in contours]
    assert [abs(c[1] - want) <= 2 for c, want in zip(centres, (120, 30, 125, 85))] == [True] * 4, centres
    arrays = session.outlines()
    assert len(arrays) == 4
    for c, array in zip(contours, arrays):
        np.testing.assert_array_equal(c.points, array)
    session.reset()
    assert session.contours() == []


def test_the_one_picture_has_one_user(small):
    img, a, _, box = small
    with zorvse.Session() as first:
        with pytest.raises(zorvse.StateError, match="another Session is open"):
            zorvse.Session()
        with pytest.raises(zorvse.StateError, match="cut_box: a Session is open"):
            zorvse.cut_box(img, box)
        with pytest.raises(zorvse.StateError, match="Session.box_cut: no picture is loaded"):
            first.box_cut(box)
        with pytest.raises(zorvse.StateError, match="Session.mask: no picture is loaded"):
            first.mask()
        first.load(img)
        first.box_cut(box)
    assert first.closed
    for verb in (lambda: first.mask(), lambda: first.undo(), lambda: first.box_cut(box), lambda: first.load(img)):
        with pytest.raises(zorvse.StateError, match="the session is closed"):
            verb()
    first.close()  # again: nothing happens
    assert first.cancel() is False  # closed: nothing to stop
    # The picture is free again, for a one-shot cut and for a new session.
    assert iou(zorvse.cut_box(img, box), a) > 0.97
    with zorvse.Session() as second:
        second.load(img)
        assert not second.mask().any()


def test_load_replaces_the_picture_and_its_history(session, small):
    img, a, _, box = small
    session.load(img)
    session.box_cut(box)
    session.load(img[:100, :150])
    assert session.shape == (100, 150)
    assert session.mask().shape == (100, 150) and not session.mask().any()
    assert not session.can_undo()
