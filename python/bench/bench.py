"""Speed of the package on 10^6 rows per export, beside the C benchmark's
per-call time of the same export and a Python loop of ctypes calls.

    tools/run-bench.sh --benchmark_filter='/pair|N:1000/' > /tmp/c-bench.txt
    .venv/bin/python python/bench/bench.py --c-table /tmp/c-bench.txt

Per row: call() (with its domain checks, the default, and with check=False),
the named function, and the ctypes loop (on fewer rows). A benchmark, not a
test: nothing here asserts a time.
"""
import argparse
import ctypes
import math
import platform
import re
import time
import warnings

import numpy as np

import ext_tuq

ROWS = 10**6
CTYPES_ROWS = 10**5


def inputs(name, n, rng, max_lat=60):
    """In-range inputs like the C benchmark's (no domain warnings)."""
    u = rng.uniform
    if name in ("MPUK_", "MPUK"):
        series = rng.integers(3 if name == "MPUK" else 1, 5, n)
        size = rng.integers(0, 17, n)
        if name == "MPUK":
            size = np.minimum(size, np.where(series == 3, 13, 14))
        T1 = u(60, 120, n)
        return np.column_stack([size, series, T1, T1 - u(20, 45, n), u(-5, 15, n)])
    if name == "BOREHOLE":
        dn40 = rng.integers(0, 2, n).astype(bool)
        Dp = np.where(dn40, 0.040, 0.032)
        Di = np.where(dn40, 0.0326, 0.026)
        Db = u(0.11, 0.15, n)
        E = Dp + 0.01 + u(0, 1, n) * (Db - 2 * Dp - 0.02)
        Tb = u(4, 14, n)
        T1 = Tb - u(1, 6, n)
        return np.column_stack([Tb, T1, T1 + u(0.5, 3, n), np.full(n, 0.42), u(0.6, 2.0, n),
                                u(1.5, 3.5, n), Di, Dp, Db, E, u(500, 3000, n)])
    if name == "SOLAR_RADIATION":
        return np.column_stack([np.floor(u(1, 366, n)), u(0, 24, n), u(-max_lat, max_lat, n)])
    if name == "TUQ_TRANSM_IRRAD_CALC":
        return np.column_stack([u(0, 800, (n, 4)), u(0.5, 10, (n, 4)), u(0.5, 0.8, n)])
    if name == "TRANSMRAD_4WALLDISTRIB":
        return np.column_stack([u(0, 3000, (n, 4)), u(8, 20, (n, 4)), u(10, 40, n),
                                u(0.3, 0.7, n)])
    if name == "TUQ_RADIATOR_CALC":
        room = u(18, 24, n)
        return np.column_stack([room + u(-2, 50, n), room, u(300, 3000, n), np.full(n, 50.0),
                                u(1.2, 1.4, n)])
    if name == "WATER":
        return np.tile([1000, 0, 0.3, 0.1], (n, 1)).astype(float)
    if name == "WATER2":
        return np.tile([1000, 0.3, 0.1, 100, -7], (n, 1)).astype(float)
    return np.empty((n, 0))


def best(f, repeats, calls=1):
    """Best time of `repeats` runs of `calls` calls of f, per call."""
    t = math.inf
    for _ in range(repeats):
        t0 = time.perf_counter()
        for _ in range(calls):
            f()
        t = min(t, time.perf_counter() - t0)
    return t / calls


ExternalFunction = ctypes.CFUNCTYPE(
    None, ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_double),
    ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_double),
    ctypes.POINTER(ctypes.c_int32))


def ctypes_loop(name, rows):
    """What a user wrote before the package: one ctypes call per row."""
    e = ext_tuq.exports[name]
    f = ExternalFunction((name, ctypes.CDLL(ext_tuq.library_path)))
    inp = (ctypes.c_double * max(e.n_inputs, 1))()
    out = (ctypes.c_double * e.n_outputs)()
    word, echo = ctypes.c_int32(1), ctypes.c_int32(0)
    pw, pe = ctypes.byref(word), ctypes.byref(echo)
    data = rows.tolist()
    result = []

    def run():
        result.clear()
        for row in data:
            inp[:len(row)] = row
            f(None, None, inp, pw, out, pe)
            result.append(out[:])
    return run


def c_table(path):
    """Export -> the C benchmark's 'fast' ns per call (ns per call for WATER)."""
    times = {}
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            m = re.match(r"^(\w+)\s+ns/call\s+([0-9.e+-]+)\s", line)
            if m:
                times[m.group(1)] = float(m.group(2))
            m = re.match(r"^(WATER2?) N=1000\s.*\s([0-9.e+-]+) ms\s*$", line)
            if m:
                times[m.group(1)] = float(m.group(2)) * 1e6
    return times


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--c-table", help="output of tools/run-bench.sh (its table)")
    ap.add_argument("--repeats", type=int, default=5)
    ap.add_argument("--cycle", type=int, default=0, metavar="K",
                    help="repeat the first K rows over all 10^6, as the C benchmark cycles "
                         "through 256 input vectors (0: every row distinct)")
    ap.add_argument("--rows", type=int, default=ROWS,
                    help="rows per call (fewer rows stay in the cache; each timing then "
                         "makes 10^6/rows calls)")
    ap.add_argument("--only", nargs="*", default=None, metavar="EXPORT",
                    help="these exports only")
    ap.add_argument("--max-lat", type=float, default=60, metavar="L",
                    help="SOLAR_RADIATION's latitudes uniform in [-L, L] (default 60; near the "
                         "poles the domain check evaluates the declination)")
    args = ap.parse_args()
    c = c_table(args.c_table) if args.c_table else {}
    n = args.rows
    calls = max(1, ROWS // n)
    rng = np.random.default_rng(2026)
    named = {v: getattr(ext_tuq, k) for k, v in ext_tuq.NAMED_FUNCTIONS.items()}
    print(f"machine: {platform.processor() or platform.machine()}, "
          f"{open('/proc/cpuinfo').read().split('model name')[1].split(':')[1].splitlines()[0].strip()}"
          f", Python {platform.python_version()}, numpy {np.__version__}, ext_tuq {ext_tuq.__version__}")
    print(f"{n} rows per call ({calls} calls per timing; ctypes loop: {CTYPES_ROWS} rows); "
          f"best of {args.repeats}; "
          f"ns per row" + (f"; the first {args.cycle} rows repeated" if args.cycle else "") +
          (f"; latitudes up to {args.max_lat:g}" if args.max_lat != 60 else "") + "\n")
    # Rows near the poles warn (polar day and night): timed, not printed.
    warnings.simplefilter("ignore", ext_tuq.DomainWarning)
    print("| export | C per call | call | ratio | call, check=False | ratio | named | ratio "
          "| named, check=False | ratio | ctypes loop | ctypes / call |")
    print("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|")
    for name, e in ext_tuq.exports.items():
        rows = inputs(name, max(n, CTYPES_ROWS), rng, args.max_lat)
        if args.only and name not in args.only:
            continue
        if args.cycle:
            rows = np.tile(rows[:args.cycle], (len(rows) // args.cycle + 1, 1))[:len(rows)]
        rows, ctypes_rows = np.ascontiguousarray(rows[:n]), rows[:CTYPES_ROWS]
        f = named[name]
        if e.n_inputs == 0:
            def run_named():
                f(n)
        else:
            cols = [np.ascontiguousarray(rows[:, k]) for k in range(e.n_inputs)]
            if name == "WATER":
                cols = [cols[0], cols[2], cols[3]]

            def run_named(check=True):
                f(*cols, check=check)
        t_call = best(lambda: ext_tuq.call(name, rows), args.repeats, calls) / n * 1e9
        t_raw = best(lambda: ext_tuq.call(name, rows, check=False), args.repeats, calls) / n * 1e9
        t_named = best(run_named, args.repeats, calls) / n * 1e9
        t_named_raw = (best(lambda: run_named(False), args.repeats, calls) / n * 1e9
                       if e.n_inputs else t_named)
        t_ctypes = best(ctypes_loop(name, ctypes_rows), 1) / CTYPES_ROWS * 1e9
        ref = c.get(name)

        def ratio(t):
            return f"{t / ref:.2f}x" if ref else "-"
        print(f"| {name} | {ref:.3g} |" if ref else f"| {name} | - |", end="")
        print(f" {t_call:.3g} | {ratio(t_call)} | {t_raw:.3g} | {ratio(t_raw)} | "
              f"{t_named:.3g} | {ratio(t_named)} | {t_named_raw:.3g} | {ratio(t_named_raw)} | "
              f"{t_ctypes:.4g} | {t_ctypes / t_call:.0f}x |")


if __name__ == "__main__":
    main()
