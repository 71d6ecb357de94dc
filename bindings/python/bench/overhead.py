#!/usr/bin/python3
"""The Python module's overhead over the C calls, for a 12 MP box cut and
one brush gesture, conversions in and out included. Run by hand:

    PYTHONPATH=build/release/bindings/python /usr/bin/python3 \\
        bindings/python/bench/overhead.py build/release/bindings/python/bench_python_reference [RUNS]

Per run it times, in this process, zorvse.cut_box (RGB array in, bool mask
out) and Session.brush + Session.mask, and the time spent inside the host
kit's calls during them; then the C reference (bench_python_reference) runs
the same cut and brush straight on the kit from ARGB words into a reused mask
buffer. Both sides run the kit's own cut call, so the overhead is what each
spends around it (loading and converting the picture, the mask out, closing,
and on the Python side the argument checks and the GIL), as a share of the C
call's total.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import zorvse
from zorvse import _zorvse

WIDTH, HEIGHT = 4243, 2829
BOX = (int(0.12 * WIDTH), int(0.25 * HEIGHT), int(0.56 * WIDTH), int(0.75 * HEIGHT))
STROKE = [(int(0.79 * WIDTH), HEIGHT // 2), (int(0.83 * WIDTH), HEIGHT // 2)]
RADIUS = 12


def picture():
    """A red ellipse in the box and a red disc outside it, on a noisy blue ground."""
    yy, xx = np.mgrid[:HEIGHT, :WIDTH]
    a = ((xx - 0.34 * WIDTH) / (0.19 * WIDTH)) ** 2 + ((yy - 0.5 * HEIGHT) / (0.21 * HEIGHT)) ** 2 < 1
    b = ((xx - 0.81 * WIDTH) / (0.09 * WIDTH)) ** 2 + ((yy - 0.5 * HEIGHT) / (0.12 * HEIGHT)) ** 2 < 1
    img = np.empty((HEIGHT, WIDTH, 3), np.uint8)
    img[:] = (40, 90, 160)
    img[a | b] = (220, 60, 40)
    noise = np.random.default_rng(7).integers(-12, 13, img.shape, dtype=np.int16)
    return np.clip(img + noise, 0, 255).astype(np.uint8)


def python_run(rgb):
    """One box cut and one brush through the module, in ms: (total, the cut's
    own kit call) for each, a Session.load alone, and the time of each call
    spent outside the kit's calls."""
    t = time.perf_counter()
    zorvse.cut_box(rgb, BOX)
    box_total = (time.perf_counter() - t) * 1e3
    load, cut, mask, close = (x * 1e3 for x in _zorvse._native_seconds())
    outside = box_total - (load + cut + mask + close)
    t = time.perf_counter()
    with zorvse.Session() as s:
        s.load(rgb)
        module_load = (time.perf_counter() - t) * 1e3
    with zorvse.Session() as s:
        s.load(rgb)
        s.box_cut(BOX)
        t = time.perf_counter()
        s.brush(STROKE, RADIUS)
        brush, = _zorvse._native_seconds()
        s.mask()
        gesture_total = (time.perf_counter() - t) * 1e3
        gesture_outside = gesture_total - (brush + _zorvse._native_seconds()[0]) * 1e3
    return (box_total, cut), (gesture_total, brush * 1e3), module_load, (outside, gesture_outside)


def c_run(reference, raw):
    """The same through the kit from C, in ms: (total, the cut's own call) for
    each, and (zorvseHostLoad from words, zorvseHostLoadBytes from RGB)."""
    (x0, y0), (x1, y1) = STROKE
    args = [reference, raw, WIDTH, HEIGHT, *BOX, x0, y0, x1, y1, RADIUS, 1]
    out = subprocess.run([str(a) for a in args], check=True, capture_output=True, text=True).stdout
    load, cut, mask, brush, mask2, close, load_bytes = map(float, out.split())
    return (load + cut + mask + close, cut), (brush + mask2, brush), (load, load_bytes)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    reference, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(f"load average at start: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    rgb = picture()
    rows, loads, outsides = [], [], []
    with tempfile.NamedTemporaryFile(suffix=".rgb") as raw:
        raw.write(rgb.tobytes())
        raw.flush()
        for _ in range(runs):  # interleaved, so both sides see the same load
            py_box, py_gesture, module_load, outside = python_run(rgb)
            outsides.append(outside)
            c_box, c_gesture, (c_load, c_load_bytes) = c_run(reference, raw.name)
            rows.append((py_box, c_box, py_gesture, c_gesture))
            loads.append((module_load, c_load, c_load_bytes))

    print(f"{WIDTH} x {HEIGHT}, box {BOX}, brush {STROKE} radius {RADIUS}; times in ms")
    print("The cut itself (the kit's box cut or brush call) is the same code on both sides and its")
    print("time varies by tens of percent on a loaded machine, so the overhead is what each side")
    print("spends around it: Python (total - cut) against C (total - cut), as a share of the C total.")
    print(" run |  box: python  around    C  around  overhead | brush+mask: python  around    C  around  overhead")
    shares = ([], [])
    for i, row in enumerate(rows, 1):
        cells = []
        for k, ((pt, pc), (ct, cc)) in enumerate((row[0:2], row[2:4])):
            over = (pt - pc) - (ct - cc)
            shares[k].append(100.0 * over / ct)
            cells.append(f"{pt:8.1f} {pt - pc:7.1f} {ct:6.1f} {ct - cc:7.1f} {shares[k][-1]:7.2f} %")
        print(f"{i:4d} | {cells[0]:>43} | {cells[1]:>43}")
    print(f"median overhead: box cut {statistics.median(shares[0]):.2f} %, brush {statistics.median(shares[1]):.2f} %"
          f" (max {max(shares[0]):.2f} %, {max(shares[1]):.2f} %)")
    # The least time of each part over the runs: the least disturbed by the load.
    for name, k in (("box cut", 0), ("brush", 2)):
        py_around = min(pt - pc for (pt, pc) in (r[k] for r in rows))
        c_around = min(ct - cc for (ct, cc) in (r[k + 1] for r in rows))
        c_total = min(ct for (ct, _) in (r[k + 1] for r in rows))
        print(f"least times, {name}: python around the cut {py_around:.1f} ms, C {c_around:.1f} ms, "
              f"C total {c_total:.1f} ms: overhead {100.0 * (py_around - c_around) / c_total:.2f} %")
    box_out, gesture_out = (statistics.median(c) for c in zip(*outsides))
    print(f"outside the kit's calls in the Python call (conversion, checks, arrays, GIL), medians: "
          f"box cut {box_out:.1f} ms, brush + mask {gesture_out:.2f} ms")
    module_load, c_load, c_load_bytes = (statistics.median(c) for c in zip(*loads))
    print(f"loading the picture, medians: Session.load from the RGB array {module_load:.1f} ms, "
          f"zorvseHostLoad from words {c_load:.1f} ms, zorvseHostLoadBytes from RGB {c_load_bytes:.1f} ms")
    print(f"load average at end: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
