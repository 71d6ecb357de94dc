"""cut_box: the right object, whatever the channel order or memory layout."""

import numpy as np
import pytest

import zorvse
from conftest import LAYOUTS, iou


@pytest.mark.parametrize("layout", LAYOUTS, ids=list(LAYOUTS))
def test_cut_box_returns_the_object_in_every_layout(small, layout):
    img, a, b, box = small
    reference = zorvse.cut_box(img, box)
    assert reference.dtype == np.bool_ and reference.shape == img.shape[:2]
    assert iou(reference, a) > 0.97
    assert not reference[b].any()  # the same colour outside the box stays out
    given, order = LAYOUTS[layout](img)
    np.testing.assert_array_equal(zorvse.cut_box(given, box, order=order), reference)


def test_cut_box_takes_the_corners_in_either_order(small):
    img, a, _, (x1, y1, x2, y2) = small
    np.testing.assert_array_equal(zorvse.cut_box(img, (x2, y2, x1, y1)), zorvse.cut_box(img, [x1, y1, x2, y2]))


def test_cut_box_on_an_odd_width_crop(small):
    img, a, _, _ = small
    crop = img[3:230, 5:316]  # 311 wide, with the rows of the whole picture
    mask = zorvse.cut_box(crop, (30, 50, 175, 175))
    assert mask.shape == (227, 311)
    assert iou(mask, a[3:230, 5:316]) > 0.97
