"""call() on many rows of the stateless exports (which run the library's
batch kernels) against one ctypes call per row: the same bits, with any quiet NaN accepted where the export's output is
a quiet NaN (which NaN operand an operation passes on is not fixed between
builds); rows with the active word 0 and columns that are not rows."""
import numpy as np
import pytest

import ext_tuq

EDGES = np.array([np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 5e-324, 1e-7, 1e308, -1.0])


def rows_for(name, n, rng):
    e = ext_tuq.exports[name]
    a = rng.uniform(0, 100, (n, e.n_inputs))
    if name in ("MPUK_", "MPUK"):
        a[:, 0] = rng.integers(-1, 18, n) + (rng.random(n) < 0.1) * 0.5
        a[:, 1] = rng.integers(0, 6, n)
    edge = rng.random(a.shape) < 0.05
    a[edge] = rng.choice(EDGES, edge.sum())
    return a


def same(actual, expected):
    a = np.asarray(actual).view(np.uint64)
    b = np.asarray(expected).view(np.uint64)
    nan = np.isnan(expected)
    return np.array_equal(a[~nan], b[~nan]) and bool(np.all(np.isnan(actual[nan])))


@pytest.mark.parametrize("name", ["MPUK_", "MPUK", "TUQ_TRANSM_IRRAD_CALC",
                                  "TRANSMRAD_4WALLDISTRIB", "BOREHOLE", "SOLAR_RADIATION",
                                  "TUQ_RADIATOR_CALC"])
def test_batch_rows_are_the_exports_rows(name, ref):
    rng = np.random.default_rng(17)
    e = ext_tuq.exports[name]
    rows = rows_for(name, 3001, rng)  # not a multiple of a block
    active = rng.choice([1, 1, 1, 0, -5], 3001).astype(np.int32) if e.active else 1
    words = np.broadcast_to(active, 3001)
    expected = np.stack([ref(name, r, w)[0] for r, w in zip(rows, words)])
    got = ext_tuq.call(name, rows, active=active, check=False)
    assert same(got, expected)
    # The same rows as strided columns (every other row of a Fortran array).
    wide = np.asfortranarray(np.repeat(rows, 2, axis=0))[::2]
    assert same(ext_tuq.call(name, wide, active=active, check=False), expected)


@pytest.mark.parametrize("pyname,name", [("pipe_pair_loss", "MPUK_"), ("twin_pipe_loss", "MPUK"),
                                         ("window_transmission", "TUQ_TRANSM_IRRAD_CALC"),
                                         ("room_distribution", "TRANSMRAD_4WALLDISTRIB")])
def test_named_columns_are_the_exports_rows(pyname, name, ref):
    """The named functions hand their columns to the batch kernels: one
    array per input, contiguous, reversed, strided or a broadcast scalar."""
    rng = np.random.default_rng(12)
    n = 1003  # not a multiple of a block
    rows = rows_for(name, n, rng)
    fn = getattr(ext_tuq, pyname)
    layouts = {
        "contiguous": [np.ascontiguousarray(c) for c in rows.T],
        "reversed": [np.ascontiguousarray(c[::-1])[::-1] for c in rows.T],
        "every third": [np.repeat(c, 3)[::3] for c in rows.T],
        "first broadcast": [rows[0, 0]] + [np.ascontiguousarray(c) for c in rows.T[1:]],
    }
    if name in ("MPUK_", "MPUK"):  # one pipe for every row, in and out of the tables
        for size, series in [(5, 3), (16, 4), (17, 3), (3, 0), (np.nan, 4)]:
            layouts[f"pipe {size} {series}"] = [size, series] + [c.copy() for c in rows.T[2:]]
    for label, columns in layouts.items():
        full = np.stack(np.broadcast_arrays(*[np.asarray(c, float) for c in columns]), -1)
        expected = np.stack([ref(name, r)[0] for r in full])
        got = np.stack(fn(*columns, check=False), -1)
        assert same(got, expected), label
