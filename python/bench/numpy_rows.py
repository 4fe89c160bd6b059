"""The batch path beside numpy: per row, on 10^6 rows, the package's call()
for each stateless export, numpy evaluating the same formulas as a Python
user would write them, and (with --c-table) the C benchmark's batch kernel
and per-call export rows.

    tools/run-bench.sh --benchmark_filter='^batch/' > /tmp/c-batch.txt
    .venv/bin/python python/bench/numpy_rows.py --c-table /tmp/c-batch.txt

With --kernel: call() beside the batch kernel run on the very same numpy
arrays (the extension's internal hook _ext_tuq._kernel: one kernel call over
all rows, no checks, no echo), into a fresh result array and into one reused
array, so call()'s own cost is measured where the kernel's rows and memory
are its rows and memory:

    .venv/bin/python python/bench/numpy_rows.py --kernel

With --series: SOLAR_RADIATION on rows of a time series instead (sites
from 60 S to 60 N, each an hourly year of whole days), as an analyst's
year of a site gives them:

    .venv/bin/python python/bench/numpy_rows.py --series --c-table /tmp/c-batch.txt

The numpy versions work on whole columns in numpy's own style (np.radians,
powers with **, np.clip); the pipe exports take each selector pair's factors
from a table the user would have built once (here read back from the
library). For timing only: their last bits are not the library's. The same in-range rows as python/bench/bench.py. A benchmark,
not a test: nothing here asserts a time.
"""
import argparse
import platform
import re

import numpy as np

import ext_tuq
from ext_tuq import _ext_tuq
from bench import ROWS, best, inputs

NAMES = ["MPUK_", "MPUK", "TUQ_TRANSM_IRRAD_CALC", "TRANSMRAD_4WALLDISTRIB", "BOREHOLE",
         "SOLAR_RADIATION", "TUQ_RADIATOR_CALC"]


def pipe_table(name, temperatures):
    """Outputs of `name` at the given temperatures for every selector pair,
    indexed (series - 1) * 17 + size; NaN where there is no entry."""
    pairs = np.array([(size, series) for series in range(1, 5) for size in range(17)], float)
    rows = np.column_stack([pairs, np.tile(temperatures, (len(pairs), 1))])
    return ext_tuq.call(name, rows, check=False)


def selector_index(rows):
    size = np.trunc(rows[:, 0])
    series = np.trunc(rows[:, 1])
    valid = (size >= 0) & (size <= 16) & (series >= 1) & (series <= 4)
    index = np.where(valid, (series - 1) * 17 + size, 0).astype(np.intp)
    return index, valid


def numpy_pair():
    t = pipe_table("MPUK_", [1.0, 0.0, 0.0])  # q1 = Fs + Fm, q2 = -Fm
    Fm, Fs = -t[:, 1], t[:, 0] + t[:, 1]

    def run(rows):
        index, valid = selector_index(rows)
        T1, T2, Tg = rows[:, 2], rows[:, 3], rows[:, 4]
        fs, fm = Fs[index], Fm[index]
        X = (T1 - T2) * fm
        out = np.column_stack([(T1 - Tg) * fs + X, (T2 - Tg) * fs - X])
        out[~valid] = np.nan
        return out
    return run


def numpy_twin():
    sym = pipe_table("MPUK", [1.0, 1.0, 0.0])    # q1 = qs for a unit mean difference
    anti = pipe_table("MPUK", [0.5, -0.5, 0.0])  # q1 = qa for a unit difference
    Ks, Ka, S = sym[:, 0], anti[:, 0], sym[:, 2:5]

    def run(rows):
        index, valid = selector_index(rows)
        T1, T2, Tg = rows[:, 2], rows[:, 3], rows[:, 4]
        qs = Ks[index] * ((T2 + T1) * 0.5 - Tg)
        qa = Ka[index] * (T1 - T2)
        out = np.column_stack([qa + qs, qs - qa, S[index]])
        out[~valid] = np.nan
        return out
    return run


def numpy_transmitted():
    def run(rows):
        facade = rows[:, 0:4] * rows[:, 4:8] * rows[:, 8:9]
        return np.column_stack([facade, facade.sum(axis=1)])
    return run


def numpy_distribution():
    def run(rows):
        Q, wall, floor, f = rows[:, 0:4], rows[:, 4:8], rows[:, 8], rows[:, 9]
        share = Q[:, [2, 3, 0, 1]] * (1.0 - f)[:, None]
        total = Q.sum(axis=1) * f
        with np.errstate(divide="ignore", invalid="ignore"):
            walls = np.where(wall > 1e-7, share / wall, share)
            on_floor = np.where(floor > 1e-7, total / floor, total)
        return np.column_stack([walls, on_floor])
    return run


def numpy_borehole():
    def run(rows):
        Tb, T1, T2, lp, lf, lg, Di, Dp, Db, E, h = rows.T
        sigma = (lf - lg) / (lg + lf)
        kf = 1 / (2 * np.pi * lf)
        R11 = (np.log(Dp / Di) / (2 * np.pi * lp) + 1 / (np.pi * Di * h)
               + (np.log(Db / Dp) + sigma * np.log(Db**2 / (Db**2 - E**2))) * kf)
        R12 = (np.log(Db / (2 * E)) + sigma * np.log(Db**2 / (Db**2 + E**2))) * kf
        Delta = R11**2 - R12**2
        A, B = (R11 - R12) / Delta, R12 / Delta
        coupling = (T2 - T1) * B
        return np.column_stack([(Tb - T1) * A + coupling, (Tb - T2) * A - coupling, R11, R12])
    return run


def numpy_solar():
    def run(rows):
        n, hour, lat = rows.T
        E0 = 1 + 0.033 * np.cos(np.radians(360 * n / 365))
        delta_deg = 23.45 * np.sin(np.radians(360 * (n + 284) / 365))
        phi, delta = np.radians(lat), np.radians(delta_deg)
        omega_s = np.arccos(np.clip(-np.tan(phi) * np.tan(delta), -1, 1))
        N = np.degrees(2 * omega_s / 15)
        x_h = np.radians(15 * (18 - np.fmod(hour, 24)))
        S = np.cos(phi) * np.cos(delta) * np.sin(x_h) + np.sin(phi) * omega_s * np.sin(delta)
        G0 = np.maximum(E0 / np.pi * 1366 * S, 0)
        H0 = np.maximum(E0 * 24 / np.pi * 1366 * S, 0)
        return np.column_stack([G0, E0, delta_deg, H0, N])
    return run


def numpy_radiator():
    def run(rows):
        water, room, nominal, dTn, n = rows.T
        dT = water - room
        with np.errstate(divide="ignore", invalid="ignore"):
            r = dT / dTn
            phi = nominal * np.where(dT < 1e-13, r, r**n)
        phi = np.where(dTn < 1e-13, 0.0, phi)
        return np.column_stack([dT, phi, np.where(phi > 0, phi, 0.0)])
    return run


NUMPY = {"MPUK_": numpy_pair, "MPUK": numpy_twin, "TUQ_TRANSM_IRRAD_CALC": numpy_transmitted,
         "TRANSMRAD_4WALLDISTRIB": numpy_distribution, "BOREHOLE": numpy_borehole,
         "SOLAR_RADIATION": numpy_solar, "TUQ_RADIATOR_CALC": numpy_radiator}


def series_rows(n):
    """SOLAR_RADIATION rows (n, hour, latitude) of hourly years at sites
    evenly spread over 60 S .. 60 N, site after site, n rows in all."""
    r = np.arange(n)
    hour_of_year = r % 8760
    site = r // 8760
    sites = -(-n // 8760)
    latitude = -60.0 + 120.0 * site / max(sites - 1, 1)
    return np.column_stack([hour_of_year // 24 + 1.0, (hour_of_year % 24).astype(float),
                            latitude])


def c_batch_table(path):
    """Export -> (batch ns/row of the best level, per-call export ns/row)."""
    rows = {}
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            m = re.match(r"^(\w+) batch (\w+)\s+ns/row\s+([0-9.e+-]+)\s+([0-9.e+-]+)\s", line)
            if m:
                rows[m.group(1)] = (float(m.group(3)), float(m.group(4)), m.group(2))
    return rows


def beside_kernel(rng, repeats, only, series=False):
    """call() against the kernel on the same arrays: fresh results against a
    fresh buffer, out= against one reused buffer."""
    print("| export | kernel, fresh | kernel, reused | call | ratio | call, check=False | ratio "
          "| call, out= | ratio | call, out=, check=False | ratio |")
    print("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|")
    for name in NAMES:
        rows = np.ascontiguousarray(inputs(name, ROWS, rng))
        if only and name not in only:
            continue
        if series:
            rows = series_rows(ROWS)
        n_out = ext_tuq.exports[name].n_outputs
        out = np.empty((ROWS, n_out))
        _ext_tuq._kernel(name, rows, out)

        def per_row(f):
            return best(f, repeats) / ROWS * 1e9
        fresh = per_row(lambda: _ext_tuq._kernel(name, rows, np.empty((ROWS, n_out))))
        reused = per_row(lambda: _ext_tuq._kernel(name, rows, out))
        t = [per_row(lambda: ext_tuq.call(name, rows)),
             per_row(lambda: ext_tuq.call(name, rows, check=False)),
             per_row(lambda: ext_tuq.call(name, rows, out=out)),
             per_row(lambda: ext_tuq.call(name, rows, out=out, check=False))]
        cells = [f"{x:.3g} | {x / k:.2f}x" for x, k in zip(t, (fresh, fresh, reused, reused))]
        print(f"| {name} | {fresh:.3g} | {reused:.3g} | " + " | ".join(cells) + " |")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--c-table", help="output of tools/run-bench.sh --benchmark_filter='^batch/'")
    ap.add_argument("--repeats", type=int, default=5)
    ap.add_argument("--kernel", action="store_true",
                    help="call() beside the batch kernel on the same arrays instead of numpy")
    ap.add_argument("--only", nargs="*", default=None, metavar="EXPORT",
                    help="these exports only")
    ap.add_argument("--series", action="store_true",
                    help="SOLAR_RADIATION only, on the rows of hourly years at sites")
    args = ap.parse_args()
    if args.series:
        args.only = ["SOLAR_RADIATION"]
    c = c_batch_table(args.c_table) if args.c_table else {}
    rng = np.random.default_rng(2026)
    cpu = open("/proc/cpuinfo").read().split("model name")[1].split(":")[1].splitlines()[0]
    print(f"machine: {platform.machine()}, {cpu.strip()}, Python {platform.python_version()}, "
          f"numpy {np.__version__}, ext_tuq {ext_tuq.__version__}")
    print(f"{ROWS} rows per export; best of {args.repeats}; ns per row\n")
    if args.kernel:
        return beside_kernel(rng, args.repeats, args.only, args.series)
    print("| export | C batch kernel (level) | C export per call | call | call, check=False "
          "| numpy | numpy / call, check=False |")
    print("|---|--:|--:|--:|--:|--:|--:|")
    for name in NAMES:
        rows = np.ascontiguousarray(inputs(name, ROWS, rng))
        if args.only and name not in args.only:
            continue
        if args.series:
            rows = series_rows(ROWS)
        numpy_run = NUMPY[name]()
        t_call = best(lambda: ext_tuq.call(name, rows), args.repeats) / ROWS * 1e9
        t_raw = best(lambda: ext_tuq.call(name, rows, check=False), args.repeats) / ROWS * 1e9
        t_np = best(lambda: numpy_run(rows), args.repeats) / ROWS * 1e9
        kernel, export, level = c.get(name, (None, None, None))
        k = f"{kernel:.3g} ({level})" if kernel else "-"
        x = f"{export:.3g}" if export else "-"
        print(f"| {name} | {k} | {x} | {t_call:.3g} | {t_raw:.3g} | {t_np:.3g} | "
              f"{t_np / t_raw:.1f}x |")


if __name__ == "__main__":
    main()
