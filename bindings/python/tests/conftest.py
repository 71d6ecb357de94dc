"""Synthetic pictures with a known object, shared by the binding's tests."""

import numpy as np
import pytest

import zorvse


def iou(mask, truth):
    return np.logical_and(mask, truth).sum() / np.logical_or(mask, truth).sum()


def blobs_picture(width, height, seed=7):
    """A red ellipse `a` left of centre and a red disc `b` on the right, on a
    noisy blue ground. Returns (rgb image, a, b, a box around a only)."""
    yy, xx = np.mgrid[:height, :width]
    a = ((xx - 0.34 * width) / (0.19 * width)) ** 2 + ((yy - 0.5 * height) / (0.21 * height)) ** 2 < 1
    b = ((xx - 0.81 * width) / (0.09 * width)) ** 2 + ((yy - 0.5 * height) / (0.12 * height)) ** 2 < 1
    img = np.empty((height, width, 3), np.uint8)
    img[:] = (40, 90, 160)
    img[a | b] = (220, 60, 40)
    noise = np.random.default_rng(seed).integers(-12, 13, img.shape, dtype=np.int16)
    img = np.clip(img + noise, 0, 255).astype(np.uint8)
    box = (int(0.12 * width), int(0.25 * height), int(0.56 * width), int(0.75 * height))
    return img, a, b, box


def with_alpha(img):
    return np.dstack([img, np.full(img.shape[:2], 7, np.uint8)])


# The same picture in every memory layout and channel order the module takes:
# name -> (picture as given, order).
LAYOUTS = {
    "rgb": lambda img: (img, "rgb"),
    "bgr (a reversed, strided view)": lambda img: (img[..., ::-1], "bgr"),
    "bgr contiguous": lambda img: (np.ascontiguousarray(img[..., ::-1]), "bgr"),
    "rgba": lambda img: (with_alpha(img), "rgba"),
    "bgra": lambda img: (with_alpha(img[..., ::-1]), "bgra"),
    "rows of a wider picture": lambda img: (np.pad(img, ((0, 0), (0, 9), (0, 0)))[:, : img.shape[1]], "rgb"),
    "Fortran order": lambda img: (np.asfortranarray(img), "rgb"),
}


@pytest.fixture
def small():
    return blobs_picture(320, 240)


@pytest.fixture(scope="session")
def twelve_mp():
    return blobs_picture(4243, 2829)


@pytest.fixture
def session():
    with zorvse.Session() as s:
        yield s
