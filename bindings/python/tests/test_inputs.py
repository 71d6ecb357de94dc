"""What numpy, PIL and OpenCV users hand in and ask for: grey and PIL
pictures, channel orders in any case, cv2's contours, 0/255 masks, and the
command line's centred box when no rectangle is given."""

import numpy as np
import pytest

import zorvse
from conftest import blobs_picture

Image = pytest.importorskip("PIL.Image")


@pytest.fixture(scope="module")
def picture():
    return blobs_picture(320, 240)


def grey_of(img):
    return (img.astype(np.uint16).sum(axis=2) // 3).astype(np.uint8)


# name -> (picture as given from the RGB picture, the RGB array it stands for)
PICTURES = {
    "grey H x W": lambda img: (grey_of(img), np.dstack([grey_of(img)] * 3)),
    "grey H x W x 1": lambda img: (grey_of(img)[..., None], np.dstack([grey_of(img)] * 3)),
    "PIL RGB": lambda img: (Image.fromarray(img), img),
    "PIL RGBA": lambda img: (Image.fromarray(np.dstack([img, np.full(img.shape[:2], 9, np.uint8)])), img),
    "PIL L": lambda img: (Image.fromarray(grey_of(img)), np.dstack([grey_of(img)] * 3)),
    "PIL P": lambda img: (Image.fromarray(img).quantize(16),
                          np.asarray(Image.fromarray(img).quantize(16).convert("RGB"))),
    "RGBA array, order left out": lambda img: (np.dstack([img, np.zeros(img.shape[:2], np.uint8)]), img),
}


@pytest.mark.parametrize("kind", PICTURES, ids=list(PICTURES))
def test_grey_and_pil_pictures_cut_as_the_rgb_they_stand_for(picture, kind):
    img, _, _, box = picture
    given, rgb = PICTURES[kind](img)
    expected = zorvse.cut_box(rgb, box)
    assert expected.mean() > 0.05
    np.testing.assert_array_equal(zorvse.cut_box(given, box), expected)
    with zorvse.Session() as s:
        s.load(given)
        np.testing.assert_array_equal(s.preview(), rgb)


def test_a_pil_image_takes_no_order(picture):
    img, _, _, box = picture
    with pytest.raises(ValueError, match="order must be left out for a PIL image, whose mode .'RGB'. says"):
        zorvse.cut_box(Image.fromarray(img), box, order="bgr")


def test_orders_in_any_case(picture):
    img, _, _, box = picture
    expected = zorvse.cut_box(img, box)
    np.testing.assert_array_equal(zorvse.cut_box(img[..., ::-1], box, order="BGR"), expected)
    np.testing.assert_array_equal(zorvse.cut_box(img, box, order="Rgb"), expected)
    with zorvse.Session() as s:
        s.load(img, "RGB")
        np.testing.assert_array_equal(s.preview("BGR"), img[..., ::-1])


def test_masks_as_bool_or_0_255(picture):
    img, _, _, box = picture
    cut = zorvse.cut_box(img, box)
    for dtype in (np.uint8, "uint8", np.dtype(np.uint8)):
        m = zorvse.cut_box(img, box, dtype=dtype)
        assert m.dtype == np.uint8 and m.shape == cut.shape
        np.testing.assert_array_equal(m, np.where(cut, 255, 0))
    with zorvse.Session() as s:
        s.load(img)
        assert s.mask(np.uint8).dtype == np.uint8 and not s.mask(np.uint8).any()  # no result yet
        s.box_cut(box)
        np.testing.assert_array_equal(s.mask(), cut)
        np.testing.assert_array_equal(s.mask(bool), cut)
        np.testing.assert_array_equal(s.mask(dtype=np.uint8), np.where(cut, 255, 0))


def test_cv2_contours_are_taken_as_points(picture):
    img, _, b, box = picture
    around_b = np.array([(220, 80), (300, 80), (300, 160), (220, 160)], np.int32)
    with zorvse.Session() as s:
        s.load(img)
        s.box_cut(box)
        s.outline(around_b, add=True)
        expected = s.mask()
        assert expected[b].mean() > 0.9
        s.undo()
        s.outline(around_b.reshape(-1, 1, 2), add=np.bool_(True))  # what cv2.findContours gives
        np.testing.assert_array_equal(s.mask(), expected)


def test_without_a_rectangle_the_box_is_the_command_lines_centred_box():
    # zorvse-cut box leaves width // 10 and height // 10 out on each side. On
    # an object reaching past every side of that box the cut follows the
    # box's edges, so moving any edge by one pixel changes the mask.
    w, h = 317, 233
    yy, xx = np.mgrid[:h, :w]
    img = np.empty((h, w, 3), np.uint8)
    img[:] = (30, 40, 170)
    img[(xx >= w // 20) & (xx < w - w // 20) & (yy >= h // 20) & (yy < h - h // 20)] = (230, 190, 40)
    box = np.array((w // 10, h // 10, w - 1 - w // 10, h - 1 - h // 10))  # (31, 23, 285, 209)

    centred = zorvse.cut_box(img)
    np.testing.assert_array_equal(centred, zorvse.cut_box(img, tuple(box)))
    for edge in range(4):
        for step in (-1, 1):
            moved = box.copy()
            moved[edge] += step
            assert (zorvse.cut_box(img, tuple(moved)) != centred).any(), moved
    with zorvse.Session() as s:
        s.load(img)
        s.box_cut()
        np.testing.assert_array_equal(s.mask(), centred)
