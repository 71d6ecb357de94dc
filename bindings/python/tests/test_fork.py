"""A process that has cut forks workers (multiprocessing's default start on
Linux) and the workers cut too: the library's threads do not outlive a fork,
and a child starts its own. A hung child fails the test at the time limit
instead of hanging the run."""

import multiprocessing

import numpy as np
import pytest

import zorvse
from conftest import blobs_picture

LIMIT_S = 60


def _picture():
    # Large enough that every loop of the cut runs on a team.
    return blobs_picture(1280, 960)


def _cut_in_child(seed):
    img, a, b, box = _picture()
    mask = zorvse.cut_box(img, box)
    return seed, int(mask.sum())


@pytest.mark.skipif("fork" not in multiprocessing.get_all_start_methods(), reason="no fork here")
def test_fork_pool_after_a_cut_in_the_parent():
    img, a, b, box = _picture()
    parent = int(zorvse.cut_box(img, box).sum())
    assert parent > 0
    pool = multiprocessing.get_context("fork").Pool(2)
    try:
        result = pool.map_async(_cut_in_child, range(4))
        try:
            counts = result.get(timeout=LIMIT_S)
        except multiprocessing.TimeoutError:
            pytest.fail(f"the forked children did not finish their cuts within {LIMIT_S} s")
    finally:
        pool.terminate()
        pool.join()
    assert sorted(counts) == [(seed, parent) for seed in range(4)]
    # The parent still cuts after forking.
    assert int(zorvse.cut_box(img, box).sum()) == parent
