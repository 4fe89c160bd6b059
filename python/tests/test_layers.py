"""Both layers against single ctypes calls, bit for bit, over a table of
regimes per stateless export."""
import math
import re
import warnings

import numpy as np
import pytest

import ext_tuq
from conftest import assert_bits_equal, ref_call

NAN = math.nan
INF = math.inf
BIG = 1e10  # beyond the 32-bit range of a selector

# (export, regime, inputs, active word)
CASES = [
    ("MPUK_", "ordinary", (5, 3, 80, 50, 8), 1),
    ("MPUK_", "ordinary, cold ground", (8, 2, 90, 60, -5), 1),
    ("MPUK_", "edge: first size and series", (0, 1, 70, 40, 10), 1),
    ("MPUK_", "edge: last size and series", (16, 4, 70, 40, 10), 1),
    ("MPUK_", "edge: fractions truncated toward zero", (16.99, 4.99, 70, 40, 10), 1),
    ("MPUK_", "edge: -0.5 truncates to size 0", (-0.5, 1, 70, 40, 10), 1),
    ("MPUK_", "edge: T1 = T2", (7, 2, 60, 60, 10), 1),
    ("MPUK_", "NaN temperature", (5, 3, NAN, 50, 8), 1),
    ("MPUK_", "NaN size", (NAN, 3, 80, 50, 8), 1),
    ("MPUK_", "out of table: size 17", (17, 3, 80, 50, 8), 1),
    ("MPUK_", "out of table: size -1", (-1, 3, 80, 50, 8), 1),
    ("MPUK_", "out of table: series 0", (5, 0, 80, 50, 8), 1),
    ("MPUK_", "out of table: series 5", (5, 5, 80, 50, 8), 1),
    ("MPUK_", "out of table: size beyond 32 bits", (BIG, 3, 80, 50, 8), 1),
    ("MPUK_", "out of table: infinite series", (5, INF, 80, 50, 8), 1),
    ("MPUK_", "active word ignored", (5, 3, 80, 50, 8), 0),
    ("MPUK", "ordinary", (5, 3, 80, 50, 8), 1),
    ("MPUK", "edge: largest fitting size, series 3", (13, 3, 80, 50, 8), 1),
    ("MPUK", "edge: largest fitting size, series 4", (14, 4, 80, 50, 8), 1),
    ("MPUK", "edge: pipes do not fit, series 3", (14, 3, 80, 50, 8), 1),
    ("MPUK", "edge: pipes do not fit, series 4", (16, 4, 80, 50, 8), 1),
    ("MPUK", "NaN temperature", (5, 4, 80, NAN, 8), 1),
    ("MPUK", "out of table: series 2", (5, 2, 80, 50, 8), 1),
    ("MPUK", "out of table: NaN series", (5, NAN, 80, 50, 8), 1),
    ("MPUK", "out of table: size beyond 32 bits", (-BIG, 3, 80, 50, 8), 1),
    ("MPUK", "active word ignored", (5, 3, 80, 50, 8), 0),
    ("BOREHOLE", "ordinary", (10, 5, 3, 0.4, 1.5, 3.0, 0.026, 0.032, 0.11, 0.05, 1000), 1),
    ("BOREHOLE", "edge: legs touch (E = Dp)", (10, 5, 3, 0.4, 1.5, 3.0, 0.026, 0.032, 0.11, 0.032, 1000), 1),
    ("BOREHOLE", "edge: legs touch the wall (E + Dp = Db)", (10, 5, 3, 0.4, 1.5, 3.0, 0.026, 0.032, 0.11, 0.078, 1000), 1),
    ("BOREHOLE", "outside: E beyond Db", (10, 5, 3, 0.4, 1.5, 3.0, 0.026, 0.032, 0.11, 0.2, 1000), 1),
    ("BOREHOLE", "outside: zero conductivity", (10, 5, 3, 0.0, 1.5, 3.0, 0.026, 0.032, 0.11, 0.05, 1000), 1),
    ("BOREHOLE", "NaN film coefficient", (10, 5, 3, 0.4, 1.5, 3.0, 0.026, 0.032, 0.11, 0.05, NAN), 1),
    ("SOLAR_RADIATION", "ordinary", (172, 12, 50), 1),
    ("SOLAR_RADIATION", "ordinary, southern winter", (172, 9.5, -35), 1),
    ("SOLAR_RADIATION", "edge: negative hour keeps its sign", (80, -3, 45), 1),
    ("SOLAR_RADIATION", "edge: hour beyond 24", (80, 30, 45), 1),
    ("SOLAR_RADIATION", "edge: polar day", (172, 0, 80), 1),
    ("SOLAR_RADIATION", "edge: polar night", (355, 12, 80), 1),
    ("SOLAR_RADIATION", "edge: north pole", (172, 12, 90), 1),
    ("SOLAR_RADIATION", "outside: latitude 95", (172, 12, 95), 1),
    ("SOLAR_RADIATION", "NaN latitude", (172, 12, NAN), 1),
    ("SOLAR_RADIATION", "active word 0 (outputs 1 to 4 unwritten)", (172, 12, 50), 0),
    ("SOLAR_RADIATION", "active word -1", (172, 12, 50), -1),
    ("TUQ_TRANSM_IRRAD_CALC", "ordinary", (300, 150, 50, 200, 2, 4, 1.5, 3, 0.6), 1),
    ("TUQ_TRANSM_IRRAD_CALC", "edge: zero areas", (300, 150, 50, 200, 0, 0, 0, 0, 0.6), 1),
    ("TUQ_TRANSM_IRRAD_CALC", "outside: tau above 1", (300, 150, 50, 200, 2, 4, 1.5, 3, 1.5), 1),
    ("TUQ_TRANSM_IRRAD_CALC", "NaN irradiance", (NAN, 150, 50, 200, 2, 4, 1.5, 3, 0.6), 1),
    ("TUQ_TRANSM_IRRAD_CALC", "active word 0", (300, 150, 50, 200, 2, 4, 1.5, 3, 0.6), 0),
    ("TUQ_TRANSM_IRRAD_CALC", "active word 5", (300, 150, 50, 200, 2, 4, 1.5, 3, 0.6), 5),
    ("TRANSMRAD_4WALLDISTRIB", "ordinary", (400, 200, 100, 300, 12, 10, 12, 10, 20, 0.5), 1),
    ("TRANSMRAD_4WALLDISTRIB", "edge: area 1e-7 not divided by", (400, 200, 100, 300, 1e-7, 10, 12, 10, 20, 0.5), 1),
    ("TRANSMRAD_4WALLDISTRIB", "edge: zero and negative areas", (400, 200, 100, 300, 0, -3, 12, 10, 0, 0.5), 1),
    ("TRANSMRAD_4WALLDISTRIB", "outside: floor fraction above 1", (400, 200, 100, 300, 12, 10, 12, 10, 20, 1.25), 1),
    ("TRANSMRAD_4WALLDISTRIB", "NaN area", (400, 200, 100, 300, NAN, 10, 12, 10, 20, 0.5), 1),
    ("TRANSMRAD_4WALLDISTRIB", "active word 0", (400, 200, 100, 300, 12, 10, 12, 10, 20, 0.5), 0),
    ("TUQ_RADIATOR_CALC", "ordinary", (45, 20, 1000, 50, 1.3), 1),
    ("TUQ_RADIATOR_CALC", "edge: Tw = Tr (linear branch)", (20, 20, 1000, 50, 1.3), 1),
    ("TUQ_RADIATOR_CALC", "edge: negative difference", (15, 20, 1000, 50, 1.3), 1),
    ("TUQ_RADIATOR_CALC", "edge: nominal difference 0", (45, 20, 1000, 0, 1.3), 1),
    ("TUQ_RADIATOR_CALC", "NaN water temperature", (NAN, 20, 1000, 50, 1.3), 1),
    ("TUQ_RADIATOR_CALC", "active word 0", (45, 20, 1000, 50, 1.3), 0),
]
IDS = [f"{name}: {regime}" for name, regime, _, _ in CASES]

NAMED = {v: k for k, v in ext_tuq.NAMED_FUNCTIONS.items()}


@pytest.fixture(autouse=True)
def quiet_domain_warnings():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ext_tuq.DomainWarning)
        yield


@pytest.mark.parametrize("name, regime, row, active", CASES, ids=IDS)
def test_raw_layer_one_row(name, regime, row, active):
    expected, echo = ref_call(name, row, active)
    out, got_echo = (ext_tuq.call(name, row, active, return_echo=True)
                     if ext_tuq.exports[name].active else (ext_tuq.call(name, row, active), -7))
    assert out.shape == (ext_tuq.exports[name].n_outputs,)
    assert_bits_equal(out, expected, regime)
    assert got_echo == echo


@pytest.mark.parametrize("name, regime, row, active", CASES, ids=IDS)
def test_named_layer_one_row(name, regime, row, active):
    e = ext_tuq.exports[name]
    f = getattr(ext_tuq, NAMED[name])
    kwargs = {s.symbol: v for s, v in zip(e.inputs, row)}
    if e.active:
        kwargs["active"] = active
    result = f(**kwargs)
    assert result._fields == tuple(s.symbol for s in e.outputs)
    assert all(type(v) is float for v in result)
    assert_bits_equal(np.array(result), ref_call(name, row, active)[0], regime)


@pytest.mark.parametrize("name", sorted({c[0] for c in CASES}))
def test_all_regimes_in_one_call(name):
    """Every regime of an export as the rows of one call, in both layers."""
    cases = [c for c in CASES if c[0] == name]
    rows = np.array([c[2] for c in cases], dtype=np.float64)
    words = np.array([c[3] for c in cases], dtype=np.int32)
    expected = np.array([ref_call(name, c[2], c[3])[0] for c in cases])
    assert_bits_equal(ext_tuq.call(name, rows, words), expected, "raw")
    e = ext_tuq.exports[name]
    kwargs = {s.symbol: rows[:, k] for k, s in enumerate(e.inputs)}
    if e.active:
        kwargs["active"] = words
    result = getattr(ext_tuq, NAMED[name])(**kwargs)
    assert_bits_equal(np.stack(result, axis=-1), expected, "named")


def test_every_export_has_a_named_function():
    assert sorted(ext_tuq.NAMED_FUNCTIONS.values()) == sorted(ext_tuq.exports)
    for pyname, name in ext_tuq.NAMED_FUNCTIONS.items():
        f = getattr(ext_tuq, pyname)
        assert f.export == name
        for s in ext_tuq.exports[name].outputs:  # help() shows every unit
            assert s.symbol in f.__doc__


def test_draws_describe_what_they_do():
    # The draws always use the active word 1: help() says nothing of the inactive case.
    for f, says in ((ext_tuq.uniform, "Lehmer generator, 0 < u < 1; range (0, 1)"),
                    (ext_tuq.runtime_uniform, "runtime's rand (0 and 1 included); range [0, 1]")):
        doc = " ".join(f.__doc__.split())
        assert says in doc, doc
        assert "inactive" not in doc and "32768" not in doc, doc


def test_exports_table():
    names = list(ext_tuq.exports)
    assert [ext_tuq.exports[n].ordinal for n in names] == list(range(1, 12))
    e = ext_tuq.exports["MPUK_"]
    assert (e.n_inputs, e.n_outputs, e.active) == (5, 2, False)
    assert e.inputs[0].symbol == "size" and e.outputs[0].unit == "W/m"
    assert e.inputs[0].limits == (0, 16, False, False, True)
    solar = ext_tuq.exports["SOLAR_RADIATION"]
    assert solar.active and solar.inactive_writes == (0,)
    assert {n for n, e in ext_tuq.exports.items() if e.draws} == {
        "EXT_TUQ1", "RANDOM_UNIFORM", "WATER", "WATER2"}


def test_installed_package_carries_the_library():
    import os
    assert os.path.dirname(ext_tuq.library_path) == os.path.dirname(ext_tuq.__file__)
    assert os.path.isfile(ext_tuq.library_path)
    # The release's MAJOR.MINOR.PATCH, and for a build that is not a tagged
    # release "-dev", with "+g<commit>" (".dirty") where git said which.
    assert re.fullmatch(r"\d+\.\d+\.\d+(-dev(\+g[0-9a-f]+(\.dirty)?)?)?", ext_tuq.__version__)
