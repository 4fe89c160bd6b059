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


@pytest.mark.parametrize("threads", [1, 2, 8])
@pytest.mark.parametrize("name", sorted(WORK))
def test_threads_argument_gives_the_bits_of_one_thread(name, threads):
    rows = WORK[name][:100_003]          # not a multiple of 2 or 8
    want = ext_tuq.call(name, rows, threads=1)
    assert_bits_equal(ext_tuq.call(name, rows, threads=threads), want, name)
    named = getattr(ext_tuq, {v: k for k, v in ext_tuq.NAMED_FUNCTIONS.items()}[name])
    got = named(*rows.T, threads=threads)
    assert_bits_equal(np.stack(got, -1), want, name)


def test_threads_with_active_words_echo_and_out():
    rows = WORK["SOLAR_RADIATION"][:77_777]
    words = np.arange(len(rows)) % 3 - 1
    want, echo = ext_tuq.call("SOLAR_RADIATION", rows, words, return_echo=True, threads=1)
    out = np.empty_like(want)
    got, got_echo = ext_tuq.call("SOLAR_RADIATION", rows, words, return_echo=True, out=out,
                                 threads=8)
    assert got is out and np.array_equal(got_echo, echo)
    assert_bits_equal(got, want)


def test_threads_warn_once_for_the_first_row_of_all_parts():
    rows = np.tile([5.0, 3, 80, 50, 8], (10_001, 1))
    rows[[9_000, 2_500, 7_777], 0] = [17, -1, 99]   # in three of the eight parts
    for threads in (1, 8):
        with pytest.warns(ext_tuq.DomainWarning) as got:
            ext_tuq.call("MPUK_", rows, threads=threads)
        assert len(got) == 1
        assert str(got[0].message).startswith("MPUK_: row 2500: size = -1")
        assert "2 more of 10001 rows" in str(got[0].message)


def test_drawing_exports_draw_in_row_order_whatever_threads_says():
    import subprocess
    import sys
    code = ("import ext_tuq, numpy as np\n"
            "print(ext_tuq.call('EXT_TUQ1', np.empty((100_000, 0)), threads=8)[-1, 0].hex())\n")
    again = "import ext_tuq\nprint(ext_tuq.uniform(100_000)[-1].hex())\n"
    run = [subprocess.run([sys.executable, "-c", c], capture_output=True, text=True,
                          timeout=60, check=True).stdout for c in (code, again)]
    assert run[0] == run[1]


@pytest.mark.parametrize("threads, exc, pattern", [
    (0, ValueError, r"^threads: the number of threads must be >= 1, got 0$"),
    (1.5, TypeError, r"^threads: the number of threads must be an integer or None, got float$"),
    (True, TypeError, r"^threads: .* got bool$"),
])
def test_threads_errors(threads, exc, pattern):
    with pytest.raises(exc, match=pattern):
        ext_tuq.call("MPUK_", [5, 3, 80, 50, 8], threads=threads)
    with pytest.raises(exc, match=pattern):
        ext_tuq.borehole(*WORK["BOREHOLE"][0], threads=threads)


def test_threads_in_a_forked_child():
    """A child forked after the parent's threads ran makes its own threads
    (an inherited pool has none there)."""
    import concurrent.futures
    import multiprocessing
    rows = WORK["BOREHOLE"][:50_001]
    want = ext_tuq.call("BOREHOLE", rows, threads=4)
    with concurrent.futures.ProcessPoolExecutor(
            1, mp_context=multiprocessing.get_context("fork")) as pool:
        got = pool.submit(ext_tuq.call, "BOREHOLE", rows, threads=4).result(timeout=60)
    assert_bits_equal(got, want)
