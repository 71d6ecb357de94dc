"""The GIL is released while the library works: other threads run during a
12 MP cut, cancel() from another thread ends it, and cut_box calls from
several threads queue for the one picture instead of mixing."""

import threading

import numpy as np
import pytest

import zorvse
from conftest import blobs_picture, iou


def start_box_cut(session, rect):
    """Runs session.box_cut(rect) on a worker; returns (thread, outcome dict)."""
    outcome = {}

    def work():
        try:
            session.box_cut(rect)
            outcome["result"] = "done"
        except zorvse.Cancelled as e:
            outcome["result"] = e

    worker = threading.Thread(target=work)
    worker.start()
    return worker, outcome


def wait_until_busy(session, worker):
    """Spins in Python until the worker is inside the cut; counts the spins
    made while it is there (none could be made if the worker held the GIL)."""
    while not session.busy() and worker.is_alive():
        pass
    spins = 0
    while session.busy():
        spins += 1
        if spins == 1000:
            return spins
    return spins


def test_another_thread_runs_while_a_12_mp_cut_runs(twelve_mp):
    img, a, _, box = twelve_mp
    with zorvse.Session() as s:
        s.load(img)
        worker, outcome = start_box_cut(s, box)
        spins = 0
        while worker.is_alive():
            if s.busy():
                spins += 1
        worker.join()
        assert outcome["result"] == "done"
        assert spins > 0
        assert iou(s.mask(), a) > 0.97


def test_cancel_from_another_thread_ends_a_12_mp_cut(twelve_mp):
    img, a, _, box = twelve_mp
    with zorvse.Session() as s:
        s.load(img)
        assert s.cancel() is False  # nothing runs yet
        worker, outcome = start_box_cut(s, box)
        assert wait_until_busy(s, worker) == 1000  # well inside the cut
        stopped = s.cancel()
        worker.join()
        assert s.cancel() is False  # it ended: nothing left to stop
        if not stopped:  # the cut kept its result just before the cancel came
            assert outcome["result"] == "done"
            return
        assert isinstance(outcome["result"], zorvse.Cancelled)
        assert "Session.box_cut: cancelled" in str(outcome["result"])
        # Nothing shown, no history; the next cut runs normally.
        assert not s.mask().any() and not s.can_undo() and not s.can_redo()
        s.box_cut(box)
        assert iou(s.mask(), a) > 0.97


def test_cut_box_calls_from_several_threads_keep_their_own_pictures():
    pictures = [blobs_picture(160 + 37 * i, 120 + 11 * i, seed=i) for i in range(4)]
    masks = [None] * len(pictures)

    def work(i):
        img, _, _, box = pictures[i]
        masks[i] = zorvse.cut_box(img, box)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(pictures))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (img, a, _, _), mask in zip(pictures, masks):
        assert mask.shape == img.shape[:2]
        assert iou(mask, a) > 0.95
