"""call() with a fresh result against call(out=...) reusing one, ns per row.

Run with the venv's python from any directory: python reuse_out.py
(10^6 distinct seeded rows per export, best of 7, checks on).
"""
import time
import warnings

import numpy as np

import ext_tuq

N = 10**6


def per_row(f):
    best = float("inf")
    for _ in range(7):
        t = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - t)
    return best / N * 1e9


def main():
    rng = np.random.default_rng(1)
    u = rng.uniform
    rows = {
        "MPUK_": np.stack([rng.integers(0, 17, N), rng.integers(1, 5, N), u(40, 90, N),
                           u(30, 60, N), u(0, 15, N)], 1).astype(float),
        "MPUK": np.stack([rng.integers(0, 14, N), rng.integers(3, 5, N), u(40, 90, N),
                          u(30, 60, N), u(0, 15, N)], 1).astype(float),
        "TUQ_TRANSM_IRRAD_CALC": np.concatenate(
            [u(0, 800, (N, 4)), u(0, 10, (N, 4)), u(0.3, 0.9, (N, 1))], 1),
        "TRANSMRAD_4WALLDISTRIB": np.concatenate(
            [u(0, 3000, (N, 4)), u(1, 30, (N, 4)), u(5, 50, (N, 1)), u(0, 1, (N, 1))], 1),
    }
    warnings.simplefilter("ignore", ext_tuq.DomainWarning)
    print("| export | call, fresh result | call, out= reused |\n|---|--:|--:|")
    for name, r in rows.items():
        out = ext_tuq.call(name, r)
        fresh = per_row(lambda: ext_tuq.call(name, r))
        reused = per_row(lambda: ext_tuq.call(name, r, out=out))
        print(f"| {name} | {fresh:.2f} | {reused:.2f} |")


if __name__ == "__main__":
    main()
