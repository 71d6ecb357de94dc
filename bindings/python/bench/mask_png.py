"""What writing a photo's mask and cut-out as PNG costs, beside the cut itself.

Reads PHOTO (default: examples/coffee.png upscaled to 4242 x 2828, about
12 MP), cuts it once inside the centred box, then writes the mask and the RGBA
cut-out with each PNG setting RUNS times into memory and prints the median
time and the size of each, and the cut's own median time beside them (with
the library's threads as the environment gives them: OMP_NUM_THREADS=1 is a
batch worker's).

    PYTHONPATH=build/release/bindings/python /usr/bin/python3 \\
        bindings/python/bench/mask_png.py [PHOTO] [RUNS]
"""
import io
import pathlib
import statistics
import sys
import time
import warnings
import zlib

import numpy as np
from PIL import Image

import zorvse

ROOT = pathlib.Path(__file__).resolve().parents[3]


def median_seconds(work, runs):
    times = []
    for _ in range(runs):
        started = time.perf_counter()
        work()
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def png_bytes(image, **settings):
    buffer = io.BytesIO()
    image.save(buffer, format="PNG", **settings)
    return buffer.getbuffer().nbytes


def main():
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    if len(sys.argv) > 1 and sys.argv[1]:
        photo = Image.open(sys.argv[1]).convert("RGB")
    else:
        photo = Image.open(ROOT / "examples" / "coffee.png").convert("RGB").resize(
            (4242, 2828), Image.Resampling.BICUBIC)
    rgb = np.asarray(photo)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zorvse.CutWarning)
        cut = median_seconds(lambda: zorvse.cut_box(rgb), runs)
        mask = zorvse.cut_box(rgb)
    alpha = np.where(mask, np.uint8(255), np.uint8(0))
    # A cut-out's fully transparent pixels show no colour: written black,
    # they cost the compressor next to nothing.
    cleared = np.where(mask[..., None], rgb, np.uint8(0))
    conversions = {  # from the numpy mask (and photo) to PIL: part of writing it
        "mask 1-bit": lambda: Image.fromarray(mask),
        "mask 1-bit packed": lambda: Image.frombytes("1", mask.shape[::-1], np.packbits(mask, axis=1)),
        "mask 8-bit": lambda: Image.fromarray(np.where(mask, np.uint8(255), np.uint8(0))),
        "cut-out RGBA": lambda: Image.fromarray(np.dstack([rgb, alpha])),
        "cut-out cleared": lambda: Image.fromarray(
            np.dstack([np.where(mask[..., None], rgb, np.uint8(0)), alpha])),
    }
    images = {name: convert() for name, convert in conversions.items()}
    assert np.array_equal(np.asarray(images["mask 1-bit packed"]), mask)
    del cleared
    print(f"{rgb.shape[1]} x {rgb.shape[0]} ({rgb.shape[0] * rgb.shape[1] / 1e6:.1f} MP), "
          f"median of {runs}; the cut: {cut * 1000:.0f} ms")
    print(f"{'image':<18} {'setting':<26} {'ms':>8} {'share of cut':>13} {'bytes':>11}")
    settings = [
        ("PIL default (level 6)", {}),
        ("level 1", {"compress_level": 1}),
        ("level 1, Z_RLE", {"compress_level": 1, "compress_type": zlib.Z_RLE}),
        ("level 9", {"compress_level": 9}),
        ("level 0 (stored)", {"compress_level": 0}),
    ]
    for name, image in images.items():
        for label, kwargs in settings:
            if name.startswith("cut-out") and label == "level 9":
                continue  # tens of seconds, never a batch's choice
            seconds = median_seconds(lambda: png_bytes(conversions[name](), **kwargs), runs)
            size = png_bytes(image, **kwargs)
            print(f"{name:<18} {label:<26} {seconds * 1000:8.1f} {seconds / cut:12.1%} {size:11,d}")


if __name__ == "__main__":
    main()
