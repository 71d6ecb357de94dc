"""The batch example on the bundled photo: an RGBA cut-out whose alpha is
the centred box cut's mask."""

import os
import pathlib
import shutil
import subprocess
import sys

import numpy as np
import pytest

import zorvse

Image = pytest.importorskip("PIL.Image")

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLE = HERE.parent / "examples" / "batch_cutout.py"
PHOTO = HERE.parents[2] / "examples" / "coffee.png"


def test_batch_example_writes_the_cut_out_of_every_photo(tmp_path):
    photos, out = tmp_path / "photos", tmp_path / "out"
    photos.mkdir()
    shutil.copy(PHOTO, photos / "coffee.png")
    shutil.copy(PHOTO, photos / "second.PNG")
    (photos / "notes.txt").write_text("not a photo")
    Image.fromarray(np.full((50, 60, 3), 90, np.uint8)).save(photos / "plain.png")
    run = subprocess.run([sys.executable, str(EXAMPLE), str(photos), str(out)],
                         capture_output=True, text=True, env=os.environ.copy())
    assert run.returncode == 0, run.stderr
    assert sorted(p.name for p in out.iterdir()) == ["coffee.png", "plain.png", "second.png"]
    assert "coffee.png:" in run.stdout
    assert "plain.png: cut_box: no object found inside the box" in run.stdout

    rgb = np.asarray(Image.open(PHOTO).convert("RGB"))
    h, w, _ = rgb.shape
    expected = zorvse.cut_box(rgb, (w // 10, h // 10, w - 1 - w // 10, h - 1 - h // 10))
    assert 0.2 < expected.mean() < 0.7  # the cup and saucer, not nothing or everything
    for name in ("coffee.png", "second.png"):
        cutout = Image.open(out / name)
        assert cutout.mode == "RGBA" and cutout.size == (w, h)
        pixels = np.asarray(cutout)
        np.testing.assert_array_equal(pixels[..., :3], rgb)
        np.testing.assert_array_equal(pixels[..., 3], np.where(expected, 255, 0))


def test_batch_example_skips_an_unreadable_photo_and_says_so(tmp_path):
    photos, out = tmp_path / "photos", tmp_path / "out"
    photos.mkdir()
    (photos / "a-broken.png").write_bytes(b"not a png at all")
    Image.fromarray(np.full((50, 60, 3), 90, np.uint8)).save(photos / "plain.png")
    run = subprocess.run([sys.executable, str(EXAMPLE), str(photos), str(out)],
                         capture_output=True, text=True, env=os.environ.copy())
    assert run.returncode == 1
    assert "a-broken.png: skipped, cannot be read" in run.stderr
    assert sorted(p.name for p in out.iterdir()) == ["plain.png"]

    for wrong in ([], [str(tmp_path / "missing"), str(out)], [str(photos), str(out), "0.7"]):
        run = subprocess.run([sys.executable, str(EXAMPLE), *wrong],
                             capture_output=True, text=True, env=os.environ.copy())
        assert run.returncode == 2 and "Traceback" not in run.stderr, (wrong, run.stderr)
