"""The batch examples: the local pool of worker processes and the Dask
cluster, on the bundled photo, a picture with no object and a damaged file."""

import os
import pathlib
import pty
import select
import shutil
import subprocess
import sys

import numpy as np
import pytest

import zorvse

Image = pytest.importorskip("PIL.Image")

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLES = HERE.parent / "examples"
PHOTO = HERE.parents[2] / "examples" / "coffee.png"
COFFEE_BOX = (72, 10, 482, 392)  # corners inclusive
HEADER = "name\twidth\theight\tx0\ty0\tx1\ty1\n"

sys.path.insert(0, str(EXAMPLES))
import cutout_jobs  # noqa: E402


def batch(*args, example="batch_cutout.py", **kwargs):
    return subprocess.run([sys.executable, str(EXAMPLES / example), *map(str, args)],
                          capture_output=True, text=True, env=os.environ.copy(), timeout=240, **kwargs)


def summary(out):
    lines = (out / "summary.tsv").read_text().splitlines()
    assert lines[0] == "photo\tstatus\tobject_pixels\tseconds\tmessage"
    return {f[0]: (f[1], f[4]) for f in (line.split("\t") for line in lines[1:])}


def read_mask(path):
    mask = Image.open(path)
    assert mask.mode == "1"  # the 1-bit PNG
    return np.asarray(mask)


@pytest.fixture
def photos(tmp_path):
    """coffee.png, its half-size copy, a plain picture with no object in it,
    and a box table with the cup's box for both copies of coffee."""
    folder = tmp_path / "photos"
    folder.mkdir()
    shutil.copy(PHOTO, folder / "coffee.png")
    with Image.open(PHOTO) as photo:
        photo.convert("RGB").resize((300, 200)).save(folder / "small.jpg", quality=95)
    Image.fromarray(np.full((50, 60, 3), 90, np.uint8)).save(folder / "plain.png")
    (folder / "notes.txt").write_text("not a photo")
    x1, y1, x2, y2 = COFFEE_BOX
    table = tmp_path / "boxes.tsv"
    table.write_text(HEADER + f"coffee\t600\t400\t{x1}\t{y1}\t{x2 + 1}\t{y2 + 1}\n"
                     f"small.jpg\t600\t400\t{x1}\t{y1}\t{x2 + 1}\t{y2 + 1}\nplain\t60\t50\t5\t5\t55\t45\n"
                     "broken\t10\t10\t0\t0\t5\t5\nnot-in-the-folder\t10\t10\t0\t0\t5\t5\n")
    return folder, table


@pytest.mark.parametrize("size, rect", [
    ((600, 400), (72, 10, 482, 392)),     # the table's own size: x1, y1 exclusive -> inclusive
    ((300, 200), (36, 5, 241, 196)),      # half: scaled outward, never shrinking
    ((1200, 800), (144, 20, 965, 785)),
])
def test_a_table_box_is_scaled_to_the_photo(size, rect):
    box = cutout_jobs.TableBox(600, 400, 72, 10, 483, 393)
    assert cutout_jobs.rect_on(box, *size) == rect


def test_the_batch_cuts_every_photo_then_resumes_where_it_stopped(photos, tmp_path):
    folder, table = photos
    out = tmp_path / "out"
    first = batch(folder, out, "--boxes", table, "--cutout", "--workers", 2)
    assert first.returncode == 0, first.stdout + first.stderr
    assert "3 photos in" in first.stdout and "3 to cut on 2 worker processes" in first.stdout
    for name in ("coffee.png", "small.jpg", "plain.png"):  # one plain line per photo off a terminal
        assert f"/3 {name}: " in first.stdout
    assert "no-object: plain.png: cut_box: no object found inside the box" in first.stdout
    assert summary(out) == {"coffee.png": ("done", ""), "small.jpg": ("done", ""),
                            "plain.png": ("no-object", "cut_box: no object found inside the box")}

    rgb = np.asarray(Image.open(PHOTO).convert("RGB"))
    expected = zorvse.cut_box(rgb, COFFEE_BOX)
    np.testing.assert_array_equal(read_mask(out / "coffee-mask.png"), expected)
    cutout = np.asarray(Image.open(out / "coffee-cutout.png"))
    assert cutout.shape == (400, 600, 4)
    np.testing.assert_array_equal(cutout[..., 3], np.where(expected, 255, 0))
    np.testing.assert_array_equal(cutout[expected][:, :3], rgb[expected])
    assert not cutout[~expected].any()  # transparent pixels are written black
    small = np.asarray(Image.open(folder / "small.jpg").convert("RGB"))
    np.testing.assert_array_equal(read_mask(out / "small-mask.png"), zorvse.cut_box(small, (36, 5, 241, 196)))
    assert not read_mask(out / "plain-mask.png").any()

    untouched = {p.name: p.stat().st_mtime_ns for p in [*out.glob("coffee-*"), *out.glob("plain-*")]}
    assert len(untouched) == 4
    (out / "small-cutout.png").unlink()  # as if stopped before its cut-out was in place
    second = batch(folder, out, "--boxes", table, "--cutout", "--workers", 2)
    assert second.returncode == 0, second.stdout + second.stderr
    assert "2 with their outputs already (skipped), 1 to cut" in second.stdout
    assert summary(out) == {"coffee.png": ("skipped", "outputs there already"), "small.jpg": ("done", ""),
                            "plain.png": ("skipped", "outputs there already")}
    assert {name: (out / name).stat().st_mtime_ns for name in untouched} == untouched
    assert (out / "small-cutout.png").exists()

    without_cutouts = batch(folder, out, "--boxes", table, "--workers", 2)  # masks only: all there
    assert without_cutouts.returncode == 0 and "0 to cut" in without_cutouts.stdout


def test_a_failed_photo_is_summarised_gives_exit_1_and_is_tried_again(photos, tmp_path):
    folder, table = photos
    (folder / "broken.jpg").write_bytes(b"\xff\xd8 not a jpeg at all")
    shutil.copy(PHOTO, folder / "unlisted.png")  # no row in the table
    out = tmp_path / "out"
    for attempt in range(2):
        run = batch(folder, out, "--boxes", table)
        assert run.returncode == 1, run.stdout + run.stderr
        assert "Traceback" not in run.stderr
        assert "failed: broken.jpg: cannot be read (UnidentifiedImageError" in run.stdout
        assert f"failed: unlisted.png: no row for it in {table}" in run.stdout
        status = summary(out)
        assert status["broken.jpg"][0] == status["unlisted.png"][0] == "failed"
        assert status["coffee.png"][0] == ("done" if attempt == 0 else "skipped")
        assert not (out / "broken-mask.png").exists() and not (out / "unlisted-mask.png").exists()
    assert "3 with their outputs already (skipped), 1 to cut" in run.stdout  # broken.jpg again


@pytest.mark.parametrize("table, error", [
    ("name\tw\th\n", "the header must be the columns name width height x0 y0 x1 y1"),
    (HEADER + "coffee\t600\t400\t72\t10\t483\n", "boxes.tsv:2: 6 fields, the header has 7"),
    (HEADER + "coffee\t600\t400\t72\t10\t483\tbottom\n", "boxes.tsv:2: width, height, x0, y0, x1, y1 must be integers"),
    (HEADER + "\ncoffee\t600\t400\t72\t10\t72\t393\n", "boxes.tsv:3: the box 72,10 to 72,393"),
    (HEADER + "coffee\t600\t400\t72\t10\t483\t393\ncoffee\t1\t1\t0\t0\t1\t1\n", "boxes.tsv:3: coffee has a box already"),
])
def test_a_bad_box_table_stops_before_any_cut(photos, tmp_path, table, error):
    folder, _ = photos
    (tmp_path / "boxes.tsv").write_text(table)
    run = batch(folder, tmp_path / "out", "--boxes", tmp_path / "boxes.tsv")
    assert run.returncode == 2 and error in run.stderr, run.stderr
    assert "Traceback" not in run.stderr and not (tmp_path / "out").exists()


def test_a_bad_command_line_gives_exit_2(photos, tmp_path):
    folder, _ = photos
    for wrong in ([], [tmp_path / "missing", tmp_path / "out"], [folder, tmp_path / "out", "--workers", 0],
                  [folder, tmp_path / "out", "--boxes", tmp_path / "missing.tsv"]):
        run = batch(*wrong)
        assert run.returncode == 2 and "Traceback" not in run.stderr, (wrong, run.stderr)


def test_on_a_terminal_one_status_line_tells_the_rate_and_time_left(photos, tmp_path):
    folder, _ = photos
    (folder / "broken.png").write_bytes(b"not a png")
    leader, follower = pty.openpty()
    run = subprocess.Popen([sys.executable, str(EXAMPLES / "batch_cutout.py"), str(folder), str(tmp_path / "out"),
                            "--workers", "2"], stdout=follower, stderr=subprocess.STDOUT, env=os.environ.copy())
    os.close(follower)
    screen = b""
    while select.select([leader], [], [], 240)[0]:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the program closed the terminal
            break
        if not chunk:
            break
        screen += chunk
    assert run.wait(timeout=240) == 1
    os.close(leader)
    text = screen.decode()
    assert "\r\x1b[K0/4 done" in text
    assert "\r\x1b[K4/4 done, 1 failed, " in text and " photos/s, 0:00:00 left" in text
    assert "broken.png: failed: cannot be read" in text  # above the status line
    assert "coffee.png: " not in text.split("4 photos:")[0]  # no line per photo that went well


def test_the_dask_example_cuts_on_a_local_cluster_of_two_workers(photos, tmp_path):
    pytest.importorskip("distributed")
    folder, table = photos
    (folder / "broken.jpg").write_bytes(b"not a jpeg")
    out = tmp_path / "out"
    run = batch(folder, out, "--boxes", table, "--local-workers", 2, example="dask_cutout.py")
    assert run.returncode == 1, run.stdout + run.stderr
    assert "4 to cut on 2 Dask workers (tcp://127.0.0.1:" in run.stdout
    assert "failed: broken.jpg: cannot be read" in run.stdout
    assert summary(out) == {"coffee.png": ("done", ""), "small.jpg": ("done", ""),
                            "plain.png": ("no-object", "cut_box: no object found inside the box"),
                            "broken.jpg": summary(out)["broken.jpg"]}
    rgb = np.asarray(Image.open(PHOTO).convert("RGB"))
    np.testing.assert_array_equal(read_mask(out / "coffee-mask.png"), zorvse.cut_box(rgb, COFFEE_BOX))

    again = batch(folder, out, "--boxes", table, "--local-workers", 2, example="dask_cutout.py")
    assert again.returncode == 1 and "3 with their outputs already (skipped), 1 to cut" in again.stdout
