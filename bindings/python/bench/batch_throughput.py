"""Photos per second of the batch example on 12 MP photos: one worker with
one thread (one core), one worker with every core's threads, and a worker
per core.

Makes COUNT photos in a temporary folder from examples/coffee.png and any
further SOURCE photos (in turn, every second one mirrored, each scaled to
about 4242 x 2828 and saved as a JPEG), runs examples/batch_cutout.py on them
once per set-up into a fresh output folder, and prints each run's photos per
second, its ratio to one core's, the CPU time its processes took per photo
(on a loaded machine the rate follows the share of the cores the run gets;
the CPU time per photo shows what it would do with the cores to itself), and
the load average before and after.
With --cutout the runs write the cut-outs as well as the masks.

    PYTHONPATH=build/release/bindings/python /usr/bin/python3 \\
        bindings/python/bench/batch_throughput.py [--count 30] [--cutout] [SOURCE ...]
"""
import argparse
import os
import pathlib
import re
import resource
import subprocess
import sys
import tempfile

from PIL import Image, ImageOps

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[2]
EXAMPLE = HERE.parent / "examples" / "batch_cutout.py"
PIXELS = 4242 * 2828


def make_photos(sources, count, folder):
    for i in range(count):
        source = sources[i % len(sources)]
        with Image.open(source) as opened:
            photo = opened.convert("RGB")
        if i // len(sources) % 2:
            photo = ImageOps.mirror(photo)
        scale = (PIXELS / (photo.width * photo.height)) ** 0.5
        photo = photo.resize((round(photo.width * scale), round(photo.height * scale)),
                             Image.Resampling.BICUBIC)
        photo.save(folder / f"{i:03d}-{source.stem}.jpg", quality=92)


def children_cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def photos_per_second(photos, out, workers, threads, cutout):
    """The run's photos per second, as it prints them, and the CPU seconds
    its processes took per photo."""
    cpu = children_cpu_seconds()
    run = subprocess.run([sys.executable, str(EXAMPLE), str(photos), str(out),
                          "--workers", str(workers), "--threads", str(threads)] + ["--cutout"] * cutout,
                         capture_output=True, text=True, check=False)
    found = re.search(r"^([0-9.]+) photos/s", run.stdout, re.MULTILINE)
    if run.returncode != 0 or not found:
        sys.exit(f"the batch failed ({run.returncode}):\n{run.stdout}\n{run.stderr}")
    return float(found.group(1)), (children_cpu_seconds() - cpu) / len(list(photos.iterdir()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("sources", nargs="*", type=pathlib.Path, help="more photos to scale up")
    parser.add_argument("--count", type=int, default=30)
    parser.add_argument("--cutout", action="store_true", help="write the cut-outs too")
    args = parser.parse_args()
    cores = len(os.sched_getaffinity(0))
    with tempfile.TemporaryDirectory(prefix="zorvse-batch-") as tmp:
        tmp = pathlib.Path(tmp)
        photos = tmp / "photos"
        photos.mkdir()
        make_photos([ROOT / "examples" / "coffee.png", *args.sources], args.count, photos)
        print(f"{args.count} photos of about {PIXELS / 1e6:.0f} MP, {cores} cores, "
              f"masks{' and cut-outs' if args.cutout else ''}; "
              f"load average before: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
        one = None
        for label, workers, threads in [("one core (1 worker, 1 thread)", 1, 1),
                                        (f"1 worker, {cores} threads", 1, cores),
                                        (f"{cores} workers, 1 thread each", cores, 1)]:
            rate, cpu = photos_per_second(photos, tmp / f"out-{workers}-{threads}", workers, threads,
                                          args.cutout)
            one = one or rate
            print(f"{label:<34} {rate:6.2f} photos/s  {rate / one:5.2f} x one core  "
                  f"{cpu:5.2f} CPU s per photo")
        print(f"load average after: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
