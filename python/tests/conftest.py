"""The reference for every comparison: the export called once through ctypes,
from the shipped library file beside the package (the package itself runs
its compiled-in copy of the library's code; this file is loaded by the tests
only, with a generator of its own)."""
import ctypes
import math

import numpy as np
import pytest

import ext_tuq

ExternalFunction = ctypes.CFUNCTYPE(
    None, ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_double),
    ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_double),
    ctypes.POINTER(ctypes.c_int32))

_lib = ctypes.CDLL(ext_tuq.library_path)
_functions = {}


def export_function(name):
    if name not in _functions:
        _functions[name] = ExternalFunction((name, _lib))
    return _functions[name]


def ref_call(name, row, active=1):
    """(outputs, echo) of one ctypes call; outputs start as NaN, as the
    package's do, and the echo as -7 (kept by the exports without one)."""
    e = ext_tuq.exports[name]
    inp = (ctypes.c_double * max(e.n_inputs, 1))(*[float(v) for v in row])
    out = (ctypes.c_double * e.n_outputs)(*([math.nan] * e.n_outputs))
    word, echo = ctypes.c_int32(int(active)), ctypes.c_int32(-7)
    export_function(name)(None, None, inp, ctypes.byref(word), out, ctypes.byref(echo))
    return np.array(out[:], dtype=np.float64), echo.value


def bits(x):
    """The bit patterns of a float or an array of float64, for exact comparison."""
    return np.asarray(x, dtype=np.float64).view(np.uint64)


def assert_bits_equal(actual, expected, label=""):
    a, b = bits(actual), bits(expected)
    assert a.shape == b.shape, label
    if not np.array_equal(a, b):
        raise AssertionError(f"{label}: {np.asarray(actual)!r} != {np.asarray(expected)!r}")


@pytest.fixture
def ref():
    return ref_call
