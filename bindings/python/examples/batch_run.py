"""A batch of photo cuts on any concurrent.futures executor: a local pool of
worker processes (batch_cutout.py) or a Dask cluster (dask_cutout.py) run
the same code.

A photo whose outputs are all there is skipped, so a stopped batch goes on
where it stopped; a failed photo writes nothing, so the next run tries it
again. Progress shows on a terminal as one line that updates (done / total,
photos per second, time left), otherwise as a plain line per photo; the
summary lists every photo's outcome in OUT/summary.tsv and every failure on
the standard output, and the exit status is 1 when any photo failed."""
import argparse
import collections
import concurrent.futures
from concurrent.futures.process import BrokenProcessPool
import os
import pathlib
import signal
import sys
import time

import cutout_jobs

SUMMARY_NAME = "summary.tsv"


def add_arguments(parser):
    parser.add_argument("in_dir", type=pathlib.Path, help="folder of .png / .jpg photos")
    parser.add_argument("out_dir", type=pathlib.Path,
                        help="folder for NAME-mask.png (1-bit, 1 = object), NAME-cutout.png and summary.tsv")
    parser.add_argument("--boxes", type=pathlib.Path, metavar="TABLE",
                        help="tab-separated boxes with the columns " + " ".join(cutout_jobs.BOX_COLUMNS)
                        + " (right and bottom exclusive; scaled to a photo of another size); "
                        "without it, the centred box (a tenth of each side left out)")
    parser.add_argument("--cutout", action="store_true",
                        help="also write NAME-cutout.png, the photo on a transparent background")


def failed(photo, message):
    return {"photo": pathlib.Path(photo).name, "status": "failed", "message": message, "width": 0,
            "height": 0, "object_pixels": 0, "seconds": 0.0}


class Plan:
    """What a run does with each photo of the folder: `jobs` to cut (the
    arguments of cutout_jobs.cut_photo: photo, output folder, table box or
    None, whether to write the cut-out), `skipped` (outputs there
    already) and `refused` (results of photos that fail before any cut)."""

    def __init__(self, args, parser):
        if not args.in_dir.is_dir():
            parser.error(f"{args.in_dir} is not a folder")
        boxes = None
        if args.boxes is not None:
            try:
                boxes = cutout_jobs.read_box_table(args.boxes)
            except cutout_jobs.BoxTableError as e:
                parser.error(str(e))
        try:
            args.out_dir.mkdir(parents=True, exist_ok=True)
        except OSError as e:
            parser.error(f"{args.out_dir}: cannot be made ({e})")
        self.photos = cutout_jobs.find_photos(args.in_dir)
        self.jobs, self.skipped, self.refused = [], [], []
        first_of_stem = {}
        for photo in self.photos:
            other = first_of_stem.setdefault(photo.stem, photo)
            if other is not photo:
                self.refused.append(failed(photo, f"its outputs would overwrite those of {other.name}"))
                continue
            if all(p.exists() for p in cutout_jobs.outputs_of(photo, args.out_dir, args.cutout)):
                self.skipped.append(photo)
                continue
            box = None
            if boxes is not None:
                box = cutout_jobs.table_box_for(photo, boxes)
                if box is None:
                    self.refused.append(failed(photo, f"no row for it in {args.boxes}"))
                    continue
            self.jobs.append((str(photo), str(args.out_dir), box, args.cutout))


def counted(n, one, many=None):
    return f"{n} {one if n == 1 else many or one + 's'}"


def clock(seconds):
    seconds = int(round(seconds))
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def describe(result):
    if result["status"] == "failed":
        return f"{result['photo']}: failed: {result['message']}"
    text = (f"{result['photo']}: {result['object_pixels']} object pixels of "
            f"{result['width']} x {result['height']}, {result['seconds']:.2f} s")
    if result["status"] != "done":
        text += f" ({result['message']})"
    return text


class Progress:
    """Tells the user how the run goes: on a terminal one status line,
    rewritten after every photo, with failures and warnings printed above it;
    elsewhere one line per photo."""

    def __init__(self, total, stream=sys.stdout):
        self.total, self.stream = total, stream
        self.terminal = stream.isatty()
        self.done = self.failed = 0
        self.started = time.monotonic()
        if self.terminal:
            self._draw()

    def add(self, result):
        self.done += 1
        self.failed += result["status"] == "failed"
        if not self.terminal:
            print(f"{self.done}/{self.total} {describe(result)}", file=self.stream, flush=True)
            return
        if result["status"] != "done":
            self.stream.write("\r\x1b[K" + describe(result) + "\n")
        self._draw()

    def tick(self):
        """Redraws the status line (the rate and time left as time passes)."""
        if self.terminal:
            self._draw()

    def _draw(self):
        elapsed = time.monotonic() - self.started
        line = f"{self.done}/{self.total} done"
        if self.failed:
            line += f", {self.failed} failed"
        if self.done and elapsed > 0:
            rate = self.done / elapsed
            line += f", {rate:.2f} photos/s, {clock((self.total - self.done) / rate)} left"
        self.stream.write("\r\x1b[K" + line)
        self.stream.flush()

    def close(self):
        if self.terminal:
            self.stream.write("\n")
            self.stream.flush()


def run_jobs(jobs, new_executor, window, on_result, on_wait=lambda: None):
    """Cuts every job on executors from `new_executor`, at most `window` at a
    time (so a million photos do not all wait in memory), and hands each
    result to `on_result` as it comes. A pool whose worker process died (a
    crash, or the kernel's out-of-memory killer) is replaced, and the photos
    it held go back to the queue once: a photo whose pool dies under it a
    second time is failed (the next run tries it again). `on_wait` is called
    each second that passes without a result."""
    pending = collections.deque(jobs)
    in_flight = {}
    lost_before = set()
    executor = new_executor()
    try:
        while pending or in_flight:
            while pending and len(in_flight) < window:
                job = pending.popleft()
                in_flight[executor.submit(cutout_jobs.cut_photo, *job)] = job
            done, _ = concurrent.futures.wait(in_flight, timeout=1.0,
                                              return_when=concurrent.futures.FIRST_COMPLETED)
            if not done:
                on_wait()
            broken = False
            for future in done:
                job = in_flight.pop(future)
                try:
                    on_result(future.result())
                except BrokenProcessPool:
                    broken = True
                    if job[0] in lost_before:
                        on_result(failed(job[0], "its worker process died twice (a crash, or out of "
                                         "memory); run the batch again to retry it"))
                    else:
                        lost_before.add(job[0])
                        pending.appendleft(job)
                except Exception as e:  # the executor's own failure, e.g. a lost Dask worker
                    on_result(failed(job[0], f"{type(e).__name__}: {e}"))
            if broken:
                executor.shutdown(wait=False)
                executor = new_executor()
    except BaseException:
        for future in in_flight:
            future.cancel()
        executor.shutdown(wait=False)
        raise
    executor.shutdown(wait=True)


def write_summary(out_dir, results):
    """OUT/summary.tsv: photo, status, object pixels, seconds, message, one
    line per photo of the folder, by name."""
    path = pathlib.Path(out_dir) / SUMMARY_NAME
    lines = ["photo\tstatus\tobject_pixels\tseconds\tmessage"]
    for r in sorted(results, key=lambda r: r["photo"]):
        message = r["message"].replace("\t", " ").replace("\n", " ")
        lines.append(f"{r['photo']}\t{r['status']}\t{r['object_pixels']}\t{r['seconds']:.3f}\t{message}")
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    return path


class Stopped(Exception):
    """SIGTERM (or SIGHUP) arrived: the batch stops as after Ctrl+C."""

    def __init__(self, number):
        super().__init__(number)
        self.signal = number


def stop_on_signals():
    def stop(number, _frame):
        raise Stopped(number)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stop)


def run(args, plan, new_executor, window, where):
    """The batch of `plan` (a Plan of `args`): cut on the executor, summary.
    `where` names the workers in the opening line. Returns the exit status."""
    stop_on_signals()
    print(f"{counted(len(plan.photos), 'photo')} in {args.in_dir}: {len(plan.skipped)} with their outputs already "
          f"(skipped), {len(plan.jobs)} to cut on {where}", flush=True)
    results = [dict(failed(p, "outputs there already"), status="skipped") for p in plan.skipped]
    results += plan.refused
    progress = Progress(len(plan.jobs))
    started = time.monotonic()

    def on_result(result):
        results.append(result)
        progress.add(result)

    try:
        run_jobs(plan.jobs, new_executor, window, on_result, progress.tick)
    except (KeyboardInterrupt, Stopped) as e:
        progress.close()
        write_summary(args.out_dir, results)
        print(f"stopped after {progress.done} of {len(plan.jobs)}: run the same command again to go on",
              file=sys.stderr)
        return 128 + (e.signal if isinstance(e, Stopped) else signal.SIGINT)
    except BrokenPipeError:  # the output went to `head` or a pager that stopped reading
        write_summary(args.out_dir, results)
        sys.stdout = open(os.devnull, "w")  # nothing more to flush at exit
        return 1
    progress.close()
    elapsed = time.monotonic() - started
    summary = write_summary(args.out_dir, results)

    counts = collections.Counter(r["status"] for r in results)
    print(f"{counted(len(results), 'photo')}: {counts['done']} cut, {counts['no-object']} without an object, "
          f"{counts['whole-picture']} with a box over the whole picture, {counts['failed']} failed, "
          f"{counts['skipped']} skipped")
    if plan.jobs:
        print(f"{len(plan.jobs) / elapsed:.2f} photos/s ({len(plan.jobs)} in {elapsed:.1f} s)")
    for r in sorted(results, key=lambda r: r["photo"]):
        if r["status"] in ("failed", "no-object", "whole-picture"):
            print(f"{r['status']}: {r['photo']}: {r['message']}")
    print(f"summary: {summary}")
    return 1 if counts["failed"] else 0


def make_parser(description):
    parser = argparse.ArgumentParser(description=description)
    add_arguments(parser)
    return parser
