"""A box cut that runs but is rarely what was meant warns: no object inside
the box (an all-background mask), or a box over the whole picture. The
result is returned and shown all the same."""

import warnings

import numpy as np
import pytest

import zorvse
from conftest import blobs_picture

PLAIN = np.full((60, 80, 3), 128, np.uint8)


def cut_and_catch(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    return result, caught


@pytest.mark.parametrize("via", ["cut_box", "Session.box_cut"])
def test_a_box_on_a_plain_picture_finds_no_object(via):
    with zorvse.Session() if via == "Session.box_cut" else _nothing() as s:
        if s is None:
            mask, caught = cut_and_catch(lambda: zorvse.cut_box(PLAIN, (10, 10, 60, 40), dtype=np.uint8))
        else:
            s.load(PLAIN)
            _, caught = cut_and_catch(lambda: s.box_cut((10, 10, 60, 40)))
            mask = s.mask(np.uint8)
        assert [w.category for w in caught] == [zorvse.NoObjectWarning]
        assert str(caught[0].message) == f"{via}: no object found inside the box"
        assert caught[0].filename == __file__  # points at the caller's line
        assert mask.shape == (60, 80) and not mask.any()


def test_a_box_over_the_whole_picture_warns_and_returns_its_cut():
    img = blobs_picture(120, 90)[0]
    whole = (119, 89, 0, 0)
    mask, caught = cut_and_catch(lambda: zorvse.cut_box(img, whole, dtype=np.uint8))
    assert [w.category for w in caught] == [zorvse.WholePictureWarning]
    assert "draw it around the object" in str(caught[0].message)
    with zorvse.Session() as s:
        s.load(img)
        _, caught = cut_and_catch(lambda: s.box_cut(whole))
        assert [w.category for w in caught] == [zorvse.WholePictureWarning]
        np.testing.assert_array_equal(mask, s.mask(np.uint8))  # the mask of that cut, filled in


def test_a_warnings_filter_can_make_them_errors_and_the_result_is_still_shown():
    assert issubclass(zorvse.NoObjectWarning, zorvse.CutWarning) and issubclass(zorvse.CutWarning, UserWarning)
    with warnings.catch_warnings():
        warnings.simplefilter("error", zorvse.CutWarning)
        with pytest.raises(zorvse.NoObjectWarning):
            zorvse.cut_box(PLAIN, (10, 10, 60, 40))
        with zorvse.Session() as s:
            s.load(PLAIN)
            with pytest.raises(zorvse.NoObjectWarning):
                s.box_cut((10, 10, 60, 40))
            assert not s.mask().any()
            s.touch_up([(5, 5)], 2)  # the session carries on
            assert s.mask().sum() > 0


def test_a_box_around_an_object_does_not_warn():
    img, _, _, box = blobs_picture(120, 90)
    mask, caught = cut_and_catch(lambda: zorvse.cut_box(img, box))
    assert caught == [] and mask.any()


class _nothing:
    def __enter__(self):
        return None

    def __exit__(self, *exc):
        return False
