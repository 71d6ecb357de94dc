"""The library's log lines go to the logging logger "zorvse" and print
nothing by default; set_log_level prints them on standard error."""

import logging
import os
import subprocess
import sys

import pytest

import zorvse
from conftest import blobs_picture

# A cut above the library's working size, where it writes notes (INFO).
CUT = "import zorvse; from conftest import blobs_picture; img, _, _, box = blobs_picture(400, 300); zorvse.cut_box(img, box)"


def run_python(code):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(__file__), os.environ.get("PYTHONPATH", "")]))
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, timeout=120)


@pytest.mark.parametrize(
    "setting, printed",
    [
        ("", False),  # the default
        ("zorvse.set_log_level('info');", True),
        ("zorvse.set_log_level(logging.INFO); zorvse.set_log_level('off');", False),
        ("zorvse.set_log_level('error');", False),  # a good cut logs no error
        ("logging.basicConfig(level=logging.INFO);", True),  # the program's own logging
    ],
)
def test_quiet_by_default_and_printed_when_asked(setting, printed):
    run = run_python("import logging; import zorvse; " + setting + CUT)
    assert run.returncode == 0, run.stderr
    assert ("INFO" in run.stderr) == printed, run.stderr
    if not printed:
        assert run.stderr == ""


def test_lines_arrive_as_records_of_the_zorvse_logger(caplog):
    # Above the library's working size, where it notes how it scales back.
    img, _, _, box = blobs_picture(400, 300)
    with caplog.at_level(logging.INFO, logger="zorvse"):
        zorvse.cut_box(img, box)
        with zorvse.Session() as s:
            s.load(img)
            s.box_cut(box)
    records = [r for r in caplog.records if r.name == "zorvse"]
    assert len(records) >= 2
    assert {r.levelno for r in records} == {logging.INFO}
    assert {r.tag for r in records} == {"Info"}
    assert all(r.getMessage() and "\n" not in r.getMessage() for r in records)


def test_a_bad_level_names_the_choices():
    with pytest.raises(ValueError, match="'info', 'warning', 'error', 'off'"):
        zorvse.set_log_level("loud")
