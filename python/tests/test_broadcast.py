"""Shapes: broadcasting in the named layer, (..., n_in) rows in the raw layer,
strided and empty inputs, any layout numpy takes."""
import numpy as np
import pytest

import ext_tuq
from conftest import assert_bits_equal, ref_call


def ref_grid(name, rows):
    return np.array([ref_call(name, r)[0] for r in rows])


def test_named_scalars_lists_and_arrays_broadcast():
    sizes = np.arange(17)                    # shape (17,)
    series = np.array([[1], [2], [3], [4]])  # shape (4, 1)
    r = ext_tuq.pipe_pair_loss(sizes, series, T1=[80.0] * 17, T2=50, Tg=8)
    assert r.q1.shape == r.q2.shape == (4, 17)
    rows = [(s, k, 80, 50, 8) for k in range(1, 5) for s in range(17)]
    expected = ref_grid("MPUK_", rows)
    assert_bits_equal(r.q1.reshape(-1), expected[:, 0])
    assert_bits_equal(r.q2.reshape(-1), expected[:, 1])


def test_named_active_broadcasts_with_the_inputs():
    r = ext_tuq.radiator_output(Tw=[45, 50, 55], Tr=20, Phi_n=1000, dT_n=50, n=1.3,
                                active=[[1], [0]])
    assert r.Phi.shape == (2, 3)
    assert np.all(r.Phi[1] == 0) and np.all(r.Phi[0] > 0)
    assert_bits_equal(r.Phi[0], [ref_call("TUQ_RADIATOR_CALC", (t, 20, 1000, 50, 1.3))[0][1]
                                 for t in (45, 50, 55)])


def test_raw_rows_of_any_leading_shape():
    rng = np.random.default_rng(1)
    rows = np.stack([rng.uniform(1, 365, (2, 3, 4)), rng.uniform(0, 24, (2, 3, 4)),
                     rng.uniform(-60, 60, (2, 3, 4))], axis=-1)
    out = ext_tuq.call("SOLAR_RADIATION", rows)
    assert out.shape == (2, 3, 4, 5)
    assert_bits_equal(out.reshape(-1, 5), ref_grid("SOLAR_RADIATION", rows.reshape(-1, 3)))
    # active per row, broadcast over the last axis of the rows' shape
    out, echo = ext_tuq.call("SOLAR_RADIATION", rows, active=[1, 0, 7, -1], return_echo=True)
    assert echo.shape == (2, 3, 4) and np.all(echo == [1, 0, 7, -1])
    assert np.all(out[..., 1, 0] == 0) and np.all(np.isnan(out[..., 1, 1:]))


def test_raw_strided_and_fortran_ordered_inputs():
    base = np.asfortranarray(np.tile([45.0, 20, 1000, 50, 1.3, 99.0], (6, 1)))
    base[:, 0] = np.linspace(10, 90, 6)
    view = base[::2, :5]  # every other row, not contiguous
    expected = ref_grid("TUQ_RADIATOR_CALC", view)
    assert_bits_equal(ext_tuq.call("TUQ_RADIATOR_CALC", view), expected)
    assert_bits_equal(ext_tuq.call("TUQ_RADIATOR_CALC", view.tolist()), expected)
    r = ext_tuq.radiator_output(*view.T)  # columns of step 6 * 8 bytes
    assert_bits_equal(np.stack(r, axis=-1), expected)


def test_integer_and_bool_inputs_become_float64():
    a = ext_tuq.call("MPUK_", np.array([[5, 3, 80, 50, 8]], dtype=np.int16))
    assert a.dtype == np.float64
    assert_bits_equal(a[0], ref_call("MPUK_", (5, 3, 80, 50, 8))[0])


def test_empty_rows():
    assert ext_tuq.call("MPUK", np.empty((0, 5))).shape == (0, 5)
    assert ext_tuq.call("BOREHOLE", np.empty((3, 0, 11))).shape == (3, 0, 4)
    r = ext_tuq.solar_radiation([], 12, 50)
    assert r.G0.shape == (0,)
    assert ext_tuq.uniform(0).shape == (0,)


@pytest.mark.parametrize("name, rows", [
    ("MPUK_", [[5, 3, 80, 50, 8], [8, 2, 90, 60, -5], [17, 3, 80, 50, 8]]),
    ("SOLAR_RADIATION", [[172, 12, 50], [355, 0, 80]]),
])
def test_call_into_out_gives_the_same_bits_and_returns_it(name, rows):
    want = ext_tuq.call(name, rows, check=False)
    out = np.full_like(want, 7.0)
    got = ext_tuq.call(name, rows, check=False, out=out)
    assert got is out
    assert_bits_equal(got, want)
    # Inactive SOLAR_RADIATION rows leave NaN in out as in a fresh result.
    if name == "SOLAR_RADIATION":
        assert_bits_equal(ext_tuq.call(name, rows, active=0, out=out),
                          ext_tuq.call(name, rows, active=0))


def _misaligned(a):
    """A copy of float64 array a at an address one byte past alignment."""
    buf = np.zeros(a.size * 8 + 1, np.uint8)[1:].view(np.float64).reshape(a.shape)
    buf[...] = a
    assert not buf.flags.aligned
    return buf


def _layouts(a):
    """The same values as a (2-D float64) in every layout numpy takes."""
    readonly = a.copy()
    readonly.flags.writeable = False
    wide = np.zeros((a.shape[0] * 3, a.shape[1] + 2))
    wide[::3, 1:-1] = a
    return {"misaligned": _misaligned(a), "read-only": readonly,
            "big-endian": a.astype(">f8"), "strided": wide[::3, 1:-1],
            "reversed": a[::-1][::-1], "Fortran": np.asfortranarray(a)}


@pytest.mark.parametrize("name", ["SOLAR_RADIATION", "BOREHOLE", "MPUK", "TUQ_RADIATOR_CALC",
                                  "TUQ_TRANSM_IRRAD_CALC"])
def test_any_layout_numpy_takes_gives_the_same_bits(name):
    rng = np.random.default_rng(3)
    e = ext_tuq.exports[name]
    rows = rng.uniform(0.1, 1, (37, e.n_inputs)) * 50
    if name == "MPUK":
        rows[:, 0], rows[:, 1] = rng.integers(0, 12, 37), 4
    want = ext_tuq.call(name, rows, check=False)
    named = getattr(ext_tuq, {v: k for k, v in ext_tuq.NAMED_FUNCTIONS.items()}[name])
    for layout, a in _layouts(rows).items():
        assert_bits_equal(ext_tuq.call(name, a, check=False), want, f"call, {layout}")
        # columns of that layout: strided views of the rows (the named layer
        # takes them as they lie, each a pointer and a step)
        got = named(*(a[:, k] for k in range(e.n_inputs)), check=False)
        assert_bits_equal(np.stack(got, -1), want, f"named, {layout}")


def test_strided_columns_for_row_kernels():
    """Columns of any step into the exports whose kernels take rows (the
    named layer gathers them), against single calls."""
    base = np.zeros((9, 7))
    base[:, 1] = np.arange(9) * 40 + 1      # day
    base[:, 3] = np.linspace(0, 23.5, 9)    # hour
    base[:, 5] = np.linspace(-60, 60, 9)    # latitude
    r = ext_tuq.solar_radiation(base[::-2, 1], base[::-2, 3], base[::-2, 5])
    expected = [ref_call("SOLAR_RADIATION", (base[i, 1], base[i, 3], base[i, 5]))[0]
                for i in range(8, -1, -2)]
    assert_bits_equal(np.stack(r, -1), np.array(expected))


def test_boolean_inputs_and_active_words():
    sel = np.array([True, False, True])
    r = ext_tuq.pipe_pair_loss(size=sel, series=3, T1=80, T2=50, Tg=8)
    assert_bits_equal(r.q1, [ref_call("MPUK_", (float(b), 3, 80, 50, 8))[0][0] for b in sel])
    out, echo = ext_tuq.call("SOLAR_RADIATION", np.tile([172.0, 12, 50], (3, 1)), active=sel,
                             return_echo=True)
    assert list(echo) == [1, 0, 1] and echo.dtype == np.int32
    assert_bits_equal(out[1], ref_call("SOLAR_RADIATION", (172, 12, 50), 0)[0])
    assert_bits_equal(ext_tuq.call("MPUK_", np.array([[True, True, True, True, False]]))[0],
                      ref_call("MPUK_", (1, 1, 1, 1, 0))[0])


def test_active_words_at_the_32_bit_bounds():
    rows = np.tile([172.0, 12, 50], (2, 1))
    _, echo = ext_tuq.call("SOLAR_RADIATION", rows, active=np.array([-2**31, 2**31 - 1]),
                           return_echo=True)
    assert list(echo) == [-2**31, 2**31 - 1]


def test_arrays_as_pickle_rebuilds_them():
    """Unpickled with out-of-band buffers, as Dask's workers receive blocks:
    an equal float64 dtype that is another object, a read-only buffer."""
    import pickle
    rows = np.tile([172.0, 12, 50], (5, 1))
    buffers = []
    data = pickle.dumps(rows, protocol=5, buffer_callback=buffers.append)
    want = ext_tuq.call("SOLAR_RADIATION", rows)
    for back in (pickle.loads(data, buffers=[bytes(b.raw()) for b in buffers]),
                 pickle.loads(pickle.dumps(rows))):
        assert_bits_equal(ext_tuq.call("SOLAR_RADIATION", back), want)
        assert_bits_equal(ext_tuq.solar_radiation(*back.T).H0, want[:, 3])
        out = pickle.loads(pickle.dumps(np.empty_like(want)))
        assert ext_tuq.call("SOLAR_RADIATION", rows, out=out) is out
        assert_bits_equal(out, want)
