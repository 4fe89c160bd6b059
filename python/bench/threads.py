"""call(threads=t) on 10^7 rows of BOREHOLE and SOLAR_RADIATION beside
numexpr evaluating the same formulas (those of numpy_rows.py, written as
numexpr expressions) with t threads; ns per row, best of 3. With --dask: the
same call over 10^8 rows of SOLAR_RADIATION by ext_tuq.dask_call on a local
Dask cluster of worker processes, beside call() on one process.

    .venv/bin/python python/bench/threads.py
    .venv/bin/python python/bench/threads.py --dask

numexpr is Debian's python3-numexpr, Dask python3-dask and
python3-distributed. A benchmark, not a test: nothing here asserts a time.
"""
import argparse
import os
import platform
import time

import numpy as np

import ext_tuq
from bench import inputs

THREADS = [1, 2, 4, 8, 15]

# The formulas of numpy_rows.py, for numexpr (degrees to radians by the
# factor pi / 180 inside the expressions).
SOLAR = {
    "E0": "1 + 0.033 * cos(0.017453292519943295 * (360 * n / 365))",
    "delta_deg": "23.45 * sin(0.017453292519943295 * (360 * (n + 284) / 365))",
    "c": "-tan(0.017453292519943295 * lat) * tan(0.017453292519943295 * delta_deg)",
    "omega_s": "arccos(where(c < -1, -1, where(c > 1, 1, c)))",
    "N": "57.29577951308232 * (2 * omega_s / 15)",
    "S": ("cos(0.017453292519943295 * lat) * cos(0.017453292519943295 * delta_deg)"
          " * sin(0.017453292519943295 * (15 * (18 - hour % 24)))"
          " + sin(0.017453292519943295 * lat) * omega_s"
          " * sin(0.017453292519943295 * delta_deg)"),
    "G0": "where(E0 / 3.141592653589793 * 1366 * S > 0, E0 / 3.141592653589793 * 1366 * S, 0)",
    "H0": ("where(E0 * 24 / 3.141592653589793 * 1366 * S > 0,"
           " E0 * 24 / 3.141592653589793 * 1366 * S, 0)"),
}
BOREHOLE = {
    "sigma": "(lf - lg) / (lg + lf)",
    "kf": "1 / (2 * 3.141592653589793 * lf)",
    "R11": ("log(Dp / Di) / (2 * 3.141592653589793 * lp) + 1 / (3.141592653589793 * Di * h)"
            " + (log(Db / Dp) + sigma * log(Db**2 / (Db**2 - E**2))) * kf"),
    "R12": "(log(Db / (2 * E)) + sigma * log(Db**2 / (Db**2 + E**2))) * kf",
    "Delta": "R11**2 - R12**2",
    "q1": "(Tb - T1) * ((R11 - R12) / Delta) + (T2 - T1) * (R12 / Delta)",
    "q2": "(Tb - T2) * ((R11 - R12) / Delta) - (T2 - T1) * (R12 / Delta)",
}
COLUMNS = {"SOLAR_RADIATION": ["n", "hour", "lat"],
           "BOREHOLE": ["Tb", "T1", "T2", "lp", "lf", "lg", "Di", "Dp", "Db", "E", "h"]}
FORMULAS = {"SOLAR_RADIATION": SOLAR, "BOREHOLE": BOREHOLE}


def best(f, repeats=3):
    times = []
    for _ in range(repeats):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def numexpr_run(ne, name, rows):
    env = {c: np.ascontiguousarray(rows[:, k]) for k, c in enumerate(COLUMNS[name])}

    def run():
        for key, expr in FORMULAS[name].items():
            env[key] = ne.evaluate(expr, local_dict=env)
    return run


def threads_table(rows_n):
    import numexpr as ne
    rng = np.random.default_rng(2)
    print(f"{rows_n} rows, ns per row, best of 3; numexpr {ne.__version__}, "
          f"numpy {np.__version__}, {os.cpu_count()} cores\n")
    print("| export | threads | call | speed-up | numexpr | call / numexpr |")
    print("|---|--:|--:|--:|--:|--:|")
    for name in ("BOREHOLE", "SOLAR_RADIATION"):
        rows = inputs(name, rows_n, rng)
        base = None
        for t in THREADS:
            ours = best(lambda: ext_tuq.call(name, rows, threads=t)) / rows_n * 1e9
            ne.set_num_threads(t)
            theirs = best(numexpr_run(ne, name, rows)) / rows_n * 1e9
            base = base or ours
            print(f"| {name} | {t} | {ours:.3g} | {base / ours:.1f}x | {theirs:.3g} | "
                  f"{theirs / ours:.1f}x faster |", flush=True)


def default_table():
    """threads=None against threads=1 on a range of row counts."""
    rng = np.random.default_rng(3)
    print("\n| export | rows | threads=1 | default | default threads |")
    print("|---|--:|--:|--:|--:|")
    for name in ("SOLAR_RADIATION", "BOREHOLE", "TUQ_RADIATOR_CALC", "MPUK", "MPUK_"):
        for n in (2**14, 2**16, 2**18, 2**20, 2**22):
            rows = inputs(name, n, rng)
            one = best(lambda: ext_tuq.call(name, rows, threads=1), 5) / n * 1e9
            auto = best(lambda: ext_tuq.call(name, rows), 5) / n * 1e9
            t = ext_tuq._core._thread_count(None, n, ext_tuq.exports[name])
            print(f"| {name} | {n} | {one:.3g} | {auto:.3g} | {t} |", flush=True)


def block_rows(start, n):
    """SOLAR_RADIATION rows start to start + n of a long series, made where
    they are used (no rows travel): days, hours and latitudes in range."""
    i = np.arange(start, start + n, dtype=np.float64)
    return np.column_stack([1 + i % 365, (i * 0.37) % 24, (i * 7) % 121 - 60])


def dask_table(rows_n, block):
    import dask
    import dask.array as da
    import distributed
    name = "SOLAR_RADIATION"

    def one_process(threads):
        return [ext_tuq.call(name, block_rows(k * block, block), threads=threads).sum(axis=0)
                for k in range(rows_n // block)]

    def rows():
        def make(x, block_info=None):
            return block_rows(block_info[None]["array-location"][0][0], x.shape[0])
        # a new name each time: no result of an earlier run is reused
        return da.map_blocks(make, da.empty((rows_n, 3), chunks=(block, 3)), dtype=np.float64,
                             name=f"rows-{time.perf_counter_ns()}")

    print(f"{rows_n} rows of {name} in blocks of {block} rows (each made where it is "
          f"used), summed; ns per row, best of 2; dask {dask.__version__}, "
          f"distributed {distributed.__version__}\n")
    print("| run | processes x threads | ns per row |")
    print("|---|--:|--:|")
    t = best(lambda: [block_rows(k * block, block) for k in range(rows_n // block)], 2)
    print(f"| making the blocks alone, on one process | 1 x 1 | {t / rows_n * 1e9:.3g} |",
          flush=True)
    for threads in (1, None):
        t = best(lambda: one_process(threads), 2)
        print(f"| call() on one process, block by block, threads={threads} | 1 x "
              f"{threads or ext_tuq._core._cores()} | {t / rows_n * 1e9:.3g} |", flush=True)
    for workers, per in ((15, 1), (5, 3)):
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=per,
                                      processes=True, dashboard_address=None,
                                      silence_logs=40) as cluster, distributed.Client(cluster):
            run = lambda: ext_tuq.dask_call(name, rows()).sum(axis=0).compute()
            run()
            t = best(run, 2)
            print(f"| dask_call on a LocalCluster | {workers} x {per} | "
                  f"{t / rows_n * 1e9:.3g} |", flush=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--rows", type=int, default=10**7)
    p.add_argument("--dask", action="store_true", help="10^8 rows on a local Dask cluster")
    p.add_argument("--defaults", action="store_true", help="threads=None against one thread")
    args = p.parse_args()
    print(f"{platform.processor() or platform.machine()}, Python {platform.python_version()}, "
          f"ext_tuq {ext_tuq.__version__}\n")
    if args.dask:
        dask_table(10**8, 10**6)
    elif args.defaults:
        default_table()
    else:
        threads_table(args.rows)


if __name__ == "__main__":
    main()
