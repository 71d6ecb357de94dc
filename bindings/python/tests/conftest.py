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
