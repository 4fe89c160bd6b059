"""Stateless exports from several Python threads: the GIL is released around
their loops, and the results are those of one thread."""
import threading
import time

import numpy as np
import pytest

import ext_tuq
from conftest import assert_bits_equal

rng = np.random.default_rng(7)
N = 200_000
WORK = {
    "BOREHOLE": np.column_stack([rng.uniform(0, 20, N), rng.uniform(0, 10, N),
                                 rng.uniform(0, 10, N), np.full(N, 0.4), np.full(N, 1.5),
                                 rng.uniform(1, 4, N), np.full(N, 0.026), np.full(N, 0.032),
                                 np.full(N, 0.11), rng.uniform(0.032, 0.078, N),
                                 np.full(N, 1000.0)]),
    "SOLAR_RADIATION": np.column_stack([rng.uniform(1, 365, N), rng.uniform(0, 24, N),
                                        rng.uniform(-60, 60, N)]),
    "MPUK": np.column_stack([rng.integers(0, 14, N), rng.integers(3, 5, N),
                             rng.uniform(40, 90, N), rng.uniform(30, 60, N),
                             rng.uniform(-5, 15, N)]),
    "TUQ_RADIATOR_CALC": np.column_stack([rng.uniform(20, 80, N), rng.uniform(15, 25, N),
                                          np.full(N, 1000.0), np.full(N, 50.0),
                                          np.full(N, 1.3)]),
}


def test_threads_give_the_results_of_one_thread():
    single = {name: ext_tuq.call(name, rows) for name, rows in WORK.items()}
    jobs = [name for name in WORK for _ in range(3)]
    results = [None] * len(jobs)
    barrier = threading.Barrier(len(jobs))

    def work(i):
        barrier.wait()
        results[i] = ext_tuq.call(jobs[i], WORK[jobs[i]])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for name, got in zip(jobs, results):
        assert_bits_equal(got, single[name], name)


@pytest.mark.parametrize("name, released", [("SOLAR_RADIATION", True), ("EXT_TUQ1", False)])
def test_gil_released_for_stateless_loops_only(name, released):
    """While another thread is inside a long loop, this thread runs Python
    code only if that loop let go of the GIL (drawing loops keep it, so one
    call's draws are consecutive)."""
    rows = (np.tile(WORK["SOLAR_RADIATION"], (15, 1)) if name == "SOLAR_RADIATION"
            else np.empty((60 * N, 0)))
    window = {}
    ticks = []

    def work():
        window["start"] = time.perf_counter()
        ext_tuq.call(name, rows, check=False)
        window["end"] = time.perf_counter()

    t = threading.Thread(target=work)
    t.start()
    while t.is_alive():
        ticks.append(time.perf_counter())
    t.join()
    inside = [x for x in ticks if window["start"] < x < window["end"]]
    # the time this thread ran: the sum of its short steps (a long gap is
    # time it waited for the GIL)
    ran = sum(b - a for a, b in zip(inside, inside[1:]) if b - a < 1e-3)
    share = ran / (window["end"] - window["start"])
    print(name, "share of the window this thread ran:", share)
    # Held, it runs only in a switch interval or two around the loop (about
    # 0.05 of the window); released, most of it (0.85 to 1 when a core is
    # free; the bounds leave room for a loaded machine).
    if released:
        assert share > 0.4, share
    else:
        assert share < 0.25, share
