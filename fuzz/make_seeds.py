#!/usr/bin/env python3
"""Writes the hand-made seed inputs of each fuzz target into corpus/<target>/.

The seeds are byte strings in the decoding of each harness (see the
FuzzInput reads in <target>.cpp): a typical session first, then the
edge cases that a mutation is unlikely to stumble on. Files are named
seed-<n> and overwritten; inputs found by fuzzing sit beside them under
their content hashes. Run from anywhere: python3 fuzz/make_seeds.py
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def u16(v):
    return bytes([v & 0xFF, (v >> 8) & 0xFF])


def u32(v):
    return u16(v & 0xFFFF) + u16((v >> 16) & 0xFFFF)


def picture_seeds():
    # op bytes: 0 load, 1 init, 2 copy, 3 stroke, 4 marks, 5 reset, 6 deinit, 7 free
    small = lambda w, h: bytes([0, 0, w - 1, h - 1]) + u16(w * 31 + h) + bytes([0, 0])
    strip = lambda w, h, swap: bytes([0, 2, w - 1]) + u16(h - 76801 // w) + bytes([swap]) + u16(5) + bytes([0])
    stroke = lambda vals: bytes([3, 1, len(vals)]) + b"".join(bytes([0]) + u16(v & 0xFFFF) for v in vals)
    marks = lambda kind: bytes([4, 0, kind, 2, 4, 5, 0])
    seeds = [
        small(7, 5) + bytes([1]) + u32(0) + bytes([2, 200]) + stroke([1, 1, 5, 1, 5, 3, 1, 3]) + marks(0),
        small(64, 64) + bytes([1]) + u32(7) + bytes([2, 255, 5, 2, 255, 6, 2, 255]),
        small(1, 1) + bytes([1]) + u32(0) + stroke([-5, 70000 & 0x7FFF, 0, 0]) + marks(0) + bytes([7]),
        small(9, 3) + small(3, 9) + bytes([1]) + u32(0) + bytes([1]) + u32(0) + bytes([6, 2, 200]),
        strip(1, 80000, 0) + bytes([1]) + u32(0) + bytes([2, 200]),
        strip(3, 90000, 1) + bytes([1]) + u32(0) + marks(0),
        bytes([0, 3, 0, 0, 0, 3, 1, 4, 0, 3, 3, 5, 1, 1]) + u32(0) + bytes([2, 0]),
        bytes([3, 0, 1, 5, 3, 0, 0, 2, 4, 3, 3, 3, 3, 2]),
        small(5, 5) + bytes([4, 1, 2]) + bytes([4, 2, 3, 4, 5]) + bytes([4, 3, 3, 6, 6, 1]),
        small(5, 5) + bytes([3, 0, 0, 3, 0, 1, 4]) + marks(0) + bytes([0, 3, 3, 4, 0]),
    ]
    rng = random.Random(1)
    for _ in range(14):
        seeds.append(bytes(rng.randrange(256) for _ in range(rng.randrange(4, 64))))
    return seeds


def segment_seeds():
    def picture(w, h, grey, rects, noise):
        out = bytes([w - 1, h - 1, 1 if grey else 0])
        out += bytes([40, 90, 150, 200, 60, 170, 10, 250, 30, 120, 120, 120])
        out += bytes([len(rects)])
        for (x, y, rw, rh, c) in rects:
            out += bytes([x, y, rw - 1, rh - 1, c])
        return out + bytes([noise]) + (u16(99) if noise else b"")

    def box_gesture(x, y, w, h, stroke_type, fill, rects=()):
        out = bytes([1, 1, 0, x, y, w - 1, h - 1, stroke_type, fill, len(rects)])
        for (rx, ry, rw, rh, code) in rects:
            out += bytes([rx, ry, rw - 1, rh - 1, code])
        return out

    obj = [(10, 8, 18, 20, 1)]
    seeds = [
        picture(40, 40, False, obj, 8) + bytes([0]) + box_gesture(6, 5, 26, 28, 0, 0),
        picture(40, 40, True, obj, 8) + bytes([0]) + box_gesture(6, 5, 26, 28, 0, 0),
        picture(40, 40, False, obj, 0) + bytes([2]) + box_gesture(6, 5, 26, 28, 0, 0)
        + box_gesture(12, 12, 4, 4, 2, 0, [(12, 12, 4, 4, 2)])
        + box_gesture(20, 20, 3, 3, 3, 0, [(20, 20, 3, 3, 1)]),
        picture(17, 23, False, obj[:0] + [(3, 3, 9, 9, 2)], 20) + bytes([1]) + box_gesture(1, 1, 14, 20, 1, 4)
        + box_gesture(0, 0, 17, 23, 0, 4),
        picture(1, 1, False, [], 0) + bytes([0]) + box_gesture(0, 0, 1, 1, 0, 4),
        picture(2, 40, False, [(0, 10, 2, 20, 3)], 5) + bytes([0]) + box_gesture(0, 5, 2, 30, 0, 4),
        picture(40, 1, True, [(10, 0, 20, 1, 3)], 0) + bytes([0]) + box_gesture(5, 0, 30, 1, 0, 4),
        picture(40, 40, False, [], 0) + bytes([0]) + box_gesture(6, 5, 26, 28, 0, 4),
        picture(33, 31, False, obj, 3) + bytes([0, 1, 1, 0, 1, 12])
        + b"".join(bytes([a, b]) for a, b in [(0, 0), (44, 0), (44, 36), (0, 36), (3, 3), (30, 4)] * 2)
        + bytes([0, 4, 1, 5, 5, 20, 20, 4]),
    ]
    rng = random.Random(2)
    for _ in range(14):
        seeds.append(bytes(rng.randrange(256) for _ in range(rng.randrange(8, 80))))
    return seeds


def livewire_seeds():
    rng = random.Random(3)
    seeds = []
    for w, h in [(7, 5), (1, 1), (24, 24), (3, 17), (21, 2), (8, 8)]:
        for labels in (0, 5, 3):
            head = bytes([w - 1, h - 1, 0, 200, 2, 0]) + u16(w * h) + bytes([rng.randrange(256), 0])
            points = bytes([200, 1, 200, 2, 200, 0, 200, 3]) + bytes([0]) + u16(rng.randrange(65536))
            lab = bytes([labels, 200, 200, 0]) + u16(7) + bytes([6, 0]) if labels else bytes([0])
            seed = bytes([100, 100, 0]) + u16(30000)
            cost = bytes([1, 0]) + u16(1) + bytes([1])
            seeds.append(head + points + lab + seed + cost)
    for _ in range(10):
        seeds.append(bytes(rng.randrange(256) for _ in range(rng.randrange(8, 64))))
    return seeds


def maxflow_seeds():
    rng = random.Random(4)
    seeds = []
    for w, h in [(2, 1), (1, 1), (3, 3), (8, 5), (24, 24), (1, 24), (16, 1)]:
        for integers in (True, False):
            n = w * h
            body = bytes([w - 1, h - 1, 0, 0 if integers else 200, 0, 0])
            body += bytes([1, 0]) + bytes(rng.randrange(256) for _ in range(2 * n))
            body += bytes([0, 0]) + bytes(rng.randrange(256) for _ in range(12 * n))
            seeds.append(body)
    seeds.append(bytes([1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 3, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 40, 4, 0]))
    for _ in range(8):
        seeds.append(bytes(rng.randrange(256) for _ in range(rng.randrange(8, 200))))
    return seeds


def request_seeds():
    def coord(v, size):
        return bytes([100, (v + 6) % (size + 13)])

    def call(mode, w, h, box, grey_noise=1, refine=b"", fetch=2):
        out = bytes([mode, w - 1, h - 1]) + u32(0x3C78C8) + u32(0xA05A28)
        out += bytes([w // 4, h // 4, (w // 2) % (w - w // 4), (h // 2) % (h - h // 4)])
        out += u16(17) + bytes([grey_noise])
        x1, y1, x2, y2 = box
        out += coord(x1, w) + coord(y1, h) + coord(x2, w) + coord(y2, h)
        out += (bytes([1]) + refine) if refine else bytes([0])
        return out + bytes([fetch])

    brush = bytes([2, 1, 1, 3, 3]) + bytes([10, 10, 2, 2])
    seeds = [
        call(5, 40, 40, (8, 8, 30, 30)),
        call(5, 40, 40, (30, 30, 8, 8)),
        call(5, 40, 40, (-5, -5, 45, 45)),
        call(5, 40, 40, (8, 8, 30, 30), refine=brush),
        call(5, 40, 40, (8, 8, 30, 30), refine=brush[:-1] + bytes([1])),
        call(5, 33, 17, (3, 2, 29, 14), 2, fetch=0),
        call(5, 33, 17, (3, 2, 29, 14), 2, fetch=1),
        call(5, 1, 1, (0, 0, 0, 0)),
        call(5, 40, 1, (4, 0, 35, 0)),
        call(5, 1, 40, (0, 4, 0, 35)),
        call(5, 12, 12, (5, 5, 5, 5)),
        call(5, 12, 12, (13, 13, 20, 20)),
        call(5, 12, 12, (-6, 3, -1, 9)),
        call(0, 12, 12, (2, 2, 9, 9)),
        call(1, 12, 12, (2, 2, 9, 9)),
        call(2, 12, 12, (2, 2, 9, 9)),
        call(5, 40, 40, (8, 8, 30, 30)).replace(bytes([100, 14]), bytes([0]), 1),
    ]
    # Pictures cut at a reduced working size (mode 3): a box around the
    # middle third, then a brush. Ranges wider than 256 values read 2 bytes.
    def ranged(lo, hi, value):
        span = hi - lo + 1
        return bytes([value - lo]) if span <= 256 else u16(value - lo)

    widths = [1, 2, 3, 7, 131, 277, 293, 320]
    for width_index in (7, 2, 0, 5):
        w = widths[width_index]
        lo, hi = (76800 + w) // w, (76800 * 5 // 4) // w
        h = lo + 7
        seed = bytes([3, 0, 0, width_index]) + ranged(lo, hi, h) + u32(0x3C78C8) + u32(0xA05A28)
        x0, y0, x1, y1 = w // 3, h // 3, (2 * w) // 3, (2 * h) // 3
        seed += ranged(0, w - 1, x0) + ranged(0, h - 1, y0) + ranged(x0, w - 1, x1)
        seed += ranged(y0, h - 1, y1) + u16(3) + bytes([1])
        for value, size in [(x0 - 1, w), (y0 - 1, h), (x1 + 1, w), (y1 + 1, h)]:
            seed += bytes([100]) + ranged(-6, size + 6, max(value, 0))
        seeds.append(seed + bytes([2, 1, 1, 3, 3, 10, 10, 2, 2, 0]))
    rng = random.Random(5)
    for _ in range(10):
        seeds.append(bytes(rng.randrange(256) for _ in range(rng.randrange(8, 64))))
    return seeds



def session_seeds():
    # op bytes (mod 16): 0 load, 1 stroke, 3 marks, 5 cut, 7 touch-up,
    # 9 undo, 11 redo, 12 reset, 13 cancel, 14 exit, 15 init (flag 1) or deinit
    def picture(w, h, strip=False):
        out = bytes([w - 1, h - 1, 1]) + u32(0x3C78C8) + u32(0xA05A28)
        x0, y0 = w // 4, h // 4
        return out + bytes([x0, y0, 3 * w // 4 - x0, 3 * h // 4 - y0]) + u16(17)

    def coordinate(v):
        return bytes([100, v + 4])

    def load_box(w, h, box):
        return picture(w, h) + bytes([1]) + b"".join(coordinate(v) for v in box)

    def load_plain(w, h):
        return picture(w, h) + bytes([0, 0])

    def stroke(points):
        out = bytes([1, len(points)])
        for x, y in points:
            out += coordinate(x) + coordinate(y)
        return out + coordinate(0) + bytes([3])

    codes = {0: 0, 1: 1, 2: 2, 3: 3, 4: 4, -5: 7, 258: 8}

    def marks(rects, stroke_type):
        out = bytes([3, len(rects) - 1])
        for code, x0, y0, x1, y1 in rects:
            out += bytes([codes[code], x0, y0, x1 - x0, y1 - y0])
        return out + bytes([stroke_type + 1, 3])

    cut, touch, undo, redo = bytes([5, 0]), bytes([7, 0]), bytes([9, 0]), bytes([11, 0])
    outline = [(12, 12), (20, 12), (20, 20), (12, 20)]
    session = (load_box(40, 40, (8, 8, 30, 30)) + stroke(outline) +
               marks([(4, 12, 12, 20, 20)], 1) + cut + marks([(2, 2, 2, 6, 6)], 2) + touch +
               undo + undo + undo + redo + redo + redo + marks([(1, 10, 10, 30, 30)], 3) +
               touch + bytes([13]) + cut + bytes([14]) + undo + touch)
    ring = load_plain(37, 23)
    for k in range(33):
        ring += marks([(2, k % 37, 0, k % 37, 0)], 2) + touch
    ring += undo * 33 + redo * 3
    misuse = (load_plain(9, 7) + bytes([5, 1, 7, 3, 9, 2, 11, 1]) + marks([(258, 0, 0, 8, 6)], 0) +
              touch + marks([(-5, 0, 0, 8, 6)], 0) + cut + bytes([15, 0]) + touch + undo +
              bytes([3, 0, 2, 0, 0, 1, 1, 0]) + bytes([15, 1, 0]) + load_plain(5, 5) + touch)
    cancel_exit = (load_box(30, 20, (3, 3, 26, 16)) + bytes([13, 14]) + stroke(outline[:2]) +
                   marks([(4, 5, 5, 20, 15)], 0) + cut + bytes([12]) + load_plain(30, 20) +
                   bytes([13]) + cut + bytes([15, 1]) + marks([(4, 5, 5, 20, 15)], 0) + cut)
    # A 320 x 250 strip, cut at a reduced working size: ranges wider than 256
    # values read two bytes.
    strip = (bytes([0, 0, 0, 3, 9]) + u32(0x3C78C8) + u32(0xA05A28) + u16(80) + bytes([60, 160, 130]) +
             u16(17) + bytes([1]) + bytes([100]) + u16(84) + bytes([100]) + u16(64) + bytes([100]) +
             u16(244) + bytes([100]) + u16(194) + undo + redo + touch)
    seeds = [session, ring, misuse, cancel_exit, strip]
    rng = random.Random(11)
    for _ in range(10):
        seeds.append(bytes(rng.randrange(256) for _ in range(rng.randrange(8, 160))))
    return seeds

def main():
    for name, seeds in [("picture_fuzz", picture_seeds()), ("segment_fuzz", segment_seeds()),
                        ("request_fuzz", request_seeds()), ("session_fuzz", session_seeds()), ("livewire_fuzz", livewire_seeds()), ("maxflow_fuzz", maxflow_seeds())]:
        folder = os.path.join(HERE, "corpus", name)
        os.makedirs(folder, exist_ok=True)
        for k, data in enumerate(seeds):
            with open(os.path.join(folder, "seed-%02d" % k), "wb") as f:
                f.write(data)
        print("%s: %d seeds" % (name, len(seeds)))


if __name__ == "__main__":
    main()
