"""One photo of a batch, as a worker process cuts it, and what a batch starts
from: the photos of a folder, a table of boxes, the files a photo's cut makes.

Everything a worker is handed or hands back is plain data (strings, numbers,
tuples, dicts), so the same job runs in a local process pool and on a Dask
cluster. zorvse is imported by the job itself, in the worker, after the worker
has chosen how many threads the library may use."""
import dataclasses
import math
import os
import pathlib
import signal
import threading
import time
import warnings
import zlib

PHOTO_SUFFIXES = (".png", ".jpg", ".jpeg")

# The columns of a box table, tab-separated, after one header line. The box
# is x0 <= x < x1, y0 <= y < y1 (right and bottom exclusive) on a picture of
# width x height.
BOX_COLUMNS = ("name", "width", "height", "x0", "y0", "x1", "y1")


class BoxTableError(ValueError):
    """A box table that cannot be used; the message names the line."""


@dataclasses.dataclass(frozen=True)
class TableBox:
    width: int
    height: int
    x0: int
    y0: int
    x1: int
    y1: int


def find_photos(folder):
    """The photo files directly inside `folder` (.png, .jpg, .jpeg in any
    case), sorted by name."""
    folder = pathlib.Path(folder)
    return sorted(p for p in folder.iterdir() if p.suffix.lower() in PHOTO_SUFFIXES and p.is_file())


def read_box_table(path):
    """name -> TableBox from a tab-separated table with the BOX_COLUMNS header.
    Raises BoxTableError for a wrong header, a short row, a number that does
    not parse, an empty box or a name given twice."""
    path = pathlib.Path(path)
    try:
        lines = path.read_text(encoding="utf-8").splitlines()
    except (OSError, UnicodeDecodeError) as e:
        raise BoxTableError(f"{path}: cannot be read ({e})") from None
    if not lines or tuple(lines[0].split("\t")) != BOX_COLUMNS:
        raise BoxTableError(f"{path}:1: the header must be the columns {' '.join(BOX_COLUMNS)}, tab-separated")
    boxes = {}
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        fields = line.split("\t")
        where = f"{path}:{number}"
        if len(fields) != len(BOX_COLUMNS):
            raise BoxTableError(f"{where}: {len(fields)} fields, the header has {len(BOX_COLUMNS)}")
        name = fields[0]
        try:
            box = TableBox(*(int(f) for f in fields[1:]))
        except ValueError:
            raise BoxTableError(f"{where}: width, height, x0, y0, x1, y1 must be integers") from None
        if box.width < 1 or box.height < 1 or not (box.x0 < box.x1 and box.y0 < box.y1):
            raise BoxTableError(f"{where}: the box {box.x0},{box.y0} to {box.x1},{box.y1} "
                                f"(right and bottom exclusive) on {box.width} x {box.height} holds no pixel")
        if name in boxes:
            raise BoxTableError(f"{where}: {name} has a box already")
        boxes[name] = box
    return boxes


def table_box_for(photo, boxes):
    """The table's box for a photo file: its row named as the file, or as the
    file without its suffix; None when it has none."""
    photo = pathlib.Path(photo)
    return boxes.get(photo.name, boxes.get(photo.stem))


def rect_on(box, width, height):
    """The table box as the module's rectangle (x1, y1, x2, y2), corners
    inclusive, on a width x height picture: scaled when the picture is not the
    table's size (a box drawn on a smaller copy covers the same part of the
    photo), outward so that it never shrinks."""
    sx, sy = width / box.width, height / box.height
    return (math.floor(box.x0 * sx), math.floor(box.y0 * sy),
            math.ceil(box.x1 * sx) - 1, math.ceil(box.y1 * sy) - 1)


def outputs_of(photo, out_dir, cutout):
    """The files a photo's cut writes: STEM-mask.png, and STEM-cutout.png
    with `cutout`."""
    stem = pathlib.Path(photo).stem
    names = [f"{stem}-mask.png"] + ([f"{stem}-cutout.png"] if cutout else [])
    return [pathlib.Path(out_dir) / n for n in names]


# PNG settings chosen with bench/mask_png.py. The mask goes out as a 1-bit
# greyscale PNG (0 background, 1 object; OpenCV reads it back as 0 / 255, PIL
# as mode "1"): a 12 MP mask is 1.5 MB of bits, which zlib's fastest level
# with run-length matching packs into about 20 KB in about 35 ms, the time
# of packing the bits. The cut-out's cost is the photo's own pixels: PNG's
# row filters alone take most of a second at 12 MP whatever the level, so it
# gets the fastest level, and its fully transparent pixels are written black,
# which leaves the compressor little to do there.
MASK_PNG = {"compress_level": 1, "compress_type": zlib.Z_RLE}
CUTOUT_PNG = {"compress_level": 1, "compress_type": zlib.Z_RLE}


def save_png(image, path, settings):
    """Writes the PIL image as a PNG under a temporary name beside `path` and
    renames it into place, so that a batch stopped mid-write leaves no file a
    later run would take for done."""
    path = pathlib.Path(path)
    part = path.with_name(f".{path.name}.{os.getpid()}.part")
    try:
        image.save(part, format="PNG", **settings)
        os.replace(part, path)
    finally:
        part.unlink(missing_ok=True)


def cut_photo(photo, out_dir, box=None, cutout=False):
    """Cuts one photo and writes its outputs. `box` is a TableBox (scaled to
    the photo) or None for the centred box (a tenth of each side left out).
    Returns a dict: photo (the file name), status ("done", "no-object",
    "whole-picture", or "failed" with nothing written), message, width,
    height, object_pixels, seconds (read, cut and write)."""
    started = time.perf_counter()
    photo = pathlib.Path(photo)
    result = {"photo": photo.name, "status": "failed", "message": "", "width": 0, "height": 0,
              "object_pixels": 0, "seconds": 0.0}
    try:
        import numpy as np
        from PIL import Image
        import zorvse

        try:
            with Image.open(photo) as opened:
                rgb = np.asarray(opened.convert("RGB"))
        except Exception as e:  # PIL raises many kinds for a damaged file
            result["message"] = f"cannot be read ({type(e).__name__}: {e})"
            return result
        height, width = rgb.shape[:2]
        result.update(width=width, height=height)
        rect = None if box is None else rect_on(box, width, height)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", zorvse.CutWarning)
            mask = zorvse.cut_box(rgb, rect)
        result["object_pixels"] = int(np.count_nonzero(mask))
        mask_path, *cutout_path = outputs_of(photo, out_dir, cutout)
        save_png(Image.fromarray(mask), mask_path, MASK_PNG)
        if cutout_path:
            alpha = np.where(mask, np.uint8(255), np.uint8(0))
            rgba = np.dstack([np.where(mask[..., None], rgb, np.uint8(0)), alpha])
            save_png(Image.fromarray(rgba), cutout_path[0], CUTOUT_PNG)
        result["status"] = "done"
        for warning in caught:
            if isinstance(warning.message, zorvse.NoObjectWarning):
                result.update(status="no-object", message=str(warning.message))
            elif isinstance(warning.message, zorvse.WholePictureWarning):
                result.update(status="whole-picture", message=str(warning.message))
    except Exception as e:  # one photo's failure never stops the batch
        result.update(status="failed", message=f"{type(e).__name__}: {e}")
    finally:
        result["seconds"] = time.perf_counter() - started
    return result


def prepare_worker(threads):
    """A local worker process's start: Ctrl+C left to the batch's own process
    (which stops handing out photos; a worker finishes the one it holds), an
    end of its own when that process is gone (killed, it cannot tell the
    workers), the library's threads for each cut (read once, when the library loads), then
    the module loaded before the first photo."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    threading.Thread(target=_exit_with_parent, args=(os.getppid(),), daemon=True).start()
    os.environ["OMP_NUM_THREADS"] = str(threads)
    import zorvse  # noqa: F401


def _exit_with_parent(parent):
    while os.getppid() == parent:
        time.sleep(1.0)
    os._exit(1)
