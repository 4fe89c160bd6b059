"""Bad input: a Python exception that names the argument, never a crash; and
the domain warnings, under the conditions of the shared metadata table."""
import math
import warnings

import numpy as np
import pytest

import ext_tuq
from conftest import assert_bits_equal, ref_call

ERRORS = [
    ("unknown export, closest suggested",
     lambda: ext_tuq.call("MPUK-", [5, 3, 80, 50, 8]), ValueError, r"name: .*'MPUK_'"),
    ("export name in lower case",
     lambda: ext_tuq.call("borehol", [0] * 11), ValueError, r"did you mean 'BOREHOLE'"),
    ("unknown export far from every name: no suggestion",
     lambda: ext_tuq.call("NOPE", []), ValueError, r"name: no export 'NOPE'; ext_tuq.exports lists them$"),
    ("domain_warnings of several rows",
     lambda: ext_tuq.domain_warnings("SOLAR_RADIATION", [[172, 12, 50], [1, 2, 3]]), ValueError,
     r"inputs: domain_warnings checks one row of 3 inputs \(n, hour, lat\), got shape \(2, 3\)"),
    ("domain_warnings of a short row",
     lambda: ext_tuq.domain_warnings("SOLAR_RADIATION", [172, 12]), ValueError,
     r"inputs: SOLAR_RADIATION takes 3 inputs \(n, hour, lat\), got 2"),
    ("name not a string",
     lambda: ext_tuq.call(5, [5, 3, 80, 50, 8]), TypeError, r"name:"),
    ("wrong last dimension",
     lambda: ext_tuq.call("MPUK", [[5, 3, 80, 50]]), ValueError,
     r"inputs: MPUK takes 5 inputs per row \(size, series, T1, T2, Tg\).*got shape \(1, 4\)"),
    ("scalar inputs",
     lambda: ext_tuq.call("MPUK", 5.0), ValueError, r"inputs: MPUK takes 5 inputs.*scalar"),
    ("ragged rows",
     lambda: ext_tuq.call("MPUK_", [[5, 3, 80, 50, 8], [5, 3]]), ValueError, r"inputs:"),
    ("strings are not numbers",
     lambda: ext_tuq.call("MPUK_", ["5", "3", "80", "50", "8"]), TypeError,
     r"inputs: not numeric"),
    ("None in the rows",
     lambda: ext_tuq.call("MPUK_", [5, 3, None, 50, 8]), TypeError, r"inputs: not numeric"),
    ("complex numbers",
     lambda: ext_tuq.call("MPUK_", np.ones(5, complex)), TypeError, r"inputs: not numeric"),
    ("active not whole",
     lambda: ext_tuq.call("SOLAR_RADIATION", [172, 12, 50], active=0.5), ValueError, r"active:"),
    ("active beyond 32 bits",
     lambda: ext_tuq.call("SOLAR_RADIATION", [172, 12, 50], active=2**31), ValueError,
     r"active:"),
    ("active below -2^31, as an integer",
     lambda: ext_tuq.call("SOLAR_RADIATION", [172, 12, 50], active=-2**31 - 1), ValueError,
     r"active: .*outside -2147483648 to 2147483647"),
    ("active below -2^31, as a float array",
     lambda: ext_tuq.solar_radiation(172, 12, 50, active=np.array([1.0, -2.0**31 - 1])),
     ValueError, r"active: .*not a whole number in its range"),
    ("active a string",
     lambda: ext_tuq.call("SOLAR_RADIATION", [172, 12, 50], active="1"), TypeError, r"active:"),
    ("active does not broadcast",
     lambda: ext_tuq.call("SOLAR_RADIATION", np.ones((4, 3)), active=[1, 0]), ValueError,
     r"active: shape \(2,\)"),
    ("out: a list, not an array",
     lambda: ext_tuq.call("MPUK_", [5, 3, 80, 50, 8], out=[0.0, 0.0]), TypeError,
     r"out: must be a numpy array"),
    ("out: float32",
     lambda: ext_tuq.call("MPUK_", [5, 3, 80, 50, 8], out=np.empty(2, np.float32)), TypeError,
     r"out: must be a native float64 array"),
    ("out: wrong shape",
     lambda: ext_tuq.call("MPUK_", [[5, 3, 80, 50, 8]], out=np.empty(2)), ValueError,
     r"out: must have shape \(1, 2\), got \(2,\)"),
    ("out: not contiguous",
     lambda: ext_tuq.call("MPUK_", [[5, 3, 80, 50, 8]] * 2, out=np.empty((2, 4))[:, ::2]),
     ValueError, r"out: must be C-contiguous, aligned and writable"),
    ("out: misaligned",
     lambda: ext_tuq.call("MPUK_", [[5, 3, 80, 50, 8]],
                          out=np.zeros(17, np.uint8)[1:].view(np.float64).reshape(1, 2)),
     ValueError, r"out: must be C-contiguous, aligned"),
    ("out: the inputs' own memory",
     lambda: (lambda a: ext_tuq.call("MPUK_", a, out=a[:, :2]))(np.array([[5, 3, 80, 50, 8.0]])),
     ValueError, r"out: must not share memory with the inputs"),
    ("echo of an export without one",
     lambda: ext_tuq.call("MPUK", [5, 3, 80, 50, 8], return_echo=True), ValueError,
     r"return_echo: MPUK"),
    ("named: not numeric, by symbol",
     lambda: ext_tuq.pipe_pair_loss(5, 3, "hot", 50, 8), TypeError, r"^T1: not numeric"),
    ("named: shapes do not broadcast, each named",
     lambda: ext_tuq.pipe_pair_loss(5, 3, [80, 90, 70], [50, 60], 8), ValueError,
     r"shapes do not broadcast: .*T1 \(3,\), T2 \(2,\)"),
    ("named: active does not broadcast",
     lambda: ext_tuq.solar_radiation([1, 2, 3], 12, 50, active=[1, 0]), ValueError,
     r"active \(2,\)"),
    ("named: missing argument",
     lambda: ext_tuq.borehole(10, 5, 3), TypeError, r"borehole\(\): missing .*lambda_p"),
    ("named: unknown keyword",
     lambda: ext_tuq.pipe_pair_loss(5, 3, 80, 50, Tg=8, Tground=8), TypeError,
     r"^pipe_pair_loss\(\) got an unexpected keyword argument 'Tground'; did you mean 'Tg'\?$"),
    ("named: unknown keyword in place of a missing argument, named first",
     lambda: ext_tuq.pipe_pair_loss(5, 3, 80, 50, Tground=8), TypeError,
     r"^pipe_pair_loss\(\) got an unexpected keyword argument 'Tground'; did you mean 'Tg'\?$"),
    ("named: keyword in another case",
     lambda: ext_tuq.borehole(10, 5, 3, 0.4, 1.5, 3, 0.026, 0.032, 0.11, 0.05, H=1000), TypeError,
     r"argument 'H'; did you mean 'h'\?$"),
    ("named: keyword misspelt",
     lambda: ext_tuq.solar_radiation(172, 12, lat=50, activ=0), TypeError,
     r"argument 'activ'; did you mean 'active'\?$"),
    ("named: keyword like nothing: no suggestion",
     lambda: ext_tuq.solar_radiation(172, 12, 50, width=3), TypeError,
     r"unexpected keyword argument 'width'$"),
    ("draws: count not an integer",
     lambda: ext_tuq.uniform(2.5), TypeError, r"n: "),
    ("draws: negative count",
     lambda: ext_tuq.runtime_uniform(-1), ValueError, r"n: .*>= 0"),
]


@pytest.mark.parametrize("case, thunk, exc, pattern", ERRORS, ids=[e[0] for e in ERRORS])
def test_bad_input_raises_naming_the_argument(case, thunk, exc, pattern):
    with pytest.raises(exc, match=pattern):
        thunk()


# (export, regime, inputs, active, part of the message: the input it is about)
DOMAIN = [
    ("MPUK_", "size outside the table", (17, 3, 80, 50, 8), 1, "size = 17"),
    ("MPUK_", "NaN series", (5, math.nan, 80, 50, 8), 1, "series = nan"),
    ("MPUK", "series 2 not a twin series", (5, 2, 80, 50, 8), 1, "series = 2"),
    ("MPUK", "pipes do not fit the casing", (14, 3, 80, 50, 8), 1, "do not fit"),
    ("BOREHOLE", "legs overlap",
     (10, 5, 3, 0.4, 1.5, 3.0, 0.026, 0.032, 0.11, 0.02, 1000), 1, "overlap"),
    ("BOREHOLE", "zero ground conductivity",
     (10, 5, 3, 0.4, 1.5, 0.0, 0.026, 0.032, 0.11, 0.05, 1000), 1, "lambda_g"),
    ("SOLAR_RADIATION", "latitude beyond the pole", (172, 12, 95), 1, "lat = 95"),
    ("SOLAR_RADIATION", "polar night", (355, 12, 80), 1, "polar night"),
    ("TUQ_TRANSM_IRRAD_CALC", "transmittance above 1",
     (300, 150, 50, 200, 2, 4, 1.5, 3, 1.5), 1, "tau = 1.5"),
    ("TRANSMRAD_4WALLDISTRIB", "floor fraction above 1",
     (400, 200, 100, 300, 12, 10, 12, 10, 20, 1.5), 1, "f = 1.5"),
    ("TUQ_RADIATOR_CALC", "nominal difference 0", (45, 20, 1000, 0, 1.3), -1, "dT_n = 0"),
    ("WATER", "probability above 1", (10, 0, 1.5, 0.5), 1, "p1 = 1.5"),
    ("WATER2", "negative number of trials", (-3, 0.5, 0.5, 0, 0), 1, "N = -3"),
]
NAMED = {v: k for k, v in ext_tuq.NAMED_FUNCTIONS.items()}


@pytest.mark.parametrize("name, regime, row, active, text", DOMAIN, ids=[d[1] for d in DOMAIN])
def test_domain_warning_with_the_library_result(name, regime, row, active, text):
    # the drawing exports: only N is the same for two calls (test_generator
    # compares their draws)
    same = slice(0, 1) if ext_tuq.exports[name].draws else slice(None)
    expected = ref_call(name, row, active)[0][same]
    messages = ext_tuq.domain_warnings(name, row, active)
    assert messages and any(text in m for m in messages)
    with pytest.warns(ext_tuq.DomainWarning, match=name) as got:
        out = ext_tuq.call(name, row, active)
    assert_bits_equal(out[same], expected)
    assert all(m in str(got[0].message) for m in messages)
    e = ext_tuq.exports[name]
    args = [v for k, v in enumerate(row) if not (name == "WATER" and k == 1)]
    kwargs = {"active": active} if e.active else {}
    with pytest.warns(ext_tuq.DomainWarning, match=NAMED[name]):
        r = getattr(ext_tuq, NAMED[name])(*args, **kwargs)
    assert_bits_equal(np.array(r)[same], expected)


def test_warning_counts_rows_and_points_at_the_first():
    rows = np.tile([5.0, 3, 80, 50, 8], (10, 1))
    rows[[3, 7, 8], 0] = [17, -1, 99]
    with pytest.warns(ext_tuq.DomainWarning) as got:
        ext_tuq.call("MPUK_", rows)
    assert len(got) == 1
    msg = str(got[0].message)
    first = ext_tuq.domain_warnings("MPUK_", rows[3])[0]
    assert msg.startswith(f"MPUK_: row 3: {first}") and "2 more of 10 rows" in msg


# Large calls of the pipes, whose kernel tells the checks that every row read
# its table entries: the warned rows are still all found, wherever they lie
# (the kernel then streams its outputs past the caches), with out= and by the
# named functions' columns too.
PIPE_ROWS = 300_003
PIPE_CASES = [
    ("MPUK_", {}, "every row in the tables"),
    ("MPUK_", {0: (17, 3)}, "size outside, first row"),
    ("MPUK_", {PIPE_ROWS - 1: (5, 0.5)}, "series outside, last row"),
    ("MPUK_", {4096: (np.nan, 3), 250_000: (5, 5)}, "rows of later groups"),
    ("MPUK", {123_457: (14, 3)}, "pipes that do not fit"),
    ("MPUK", {7: (5, 2), PIPE_ROWS - 3: (-1, 4)}, "series and size outside"),
]


@pytest.mark.parametrize("name, bad, regime", PIPE_CASES, ids=[c[2] for c in PIPE_CASES])
def test_pipe_warnings_on_large_calls(name, bad, regime):
    rows = np.tile([5.0, 3, 80, 50, 8], (PIPE_ROWS, 1))
    rows[:, 0] = np.arange(PIPE_ROWS) % 12
    for i, (size, series) in bad.items():
        rows[i, :2] = size, series
    expected = ext_tuq.call(name, rows, check=False)
    named = getattr(ext_tuq, NAMED[name])
    calls = [(name, lambda: ext_tuq.call(name, rows)),
             (name, lambda: ext_tuq.call(name, rows, out=np.empty_like(expected))),
             (NAMED[name], lambda: np.column_stack(named(*rows.T)))]
    for label, run in calls:
        with warnings.catch_warnings(record=True) as got:
            warnings.simplefilter("always", ext_tuq.DomainWarning)
            r = run()
        assert r.tobytes() == expected.tobytes()
        if not bad:
            assert not got
            continue
        assert len(got) == 1
        msg = str(got[0].message)
        first = min(bad)
        assert msg.startswith(f"{label}: row {first}: {ext_tuq.domain_warnings(name, rows[first])[0]}")
        assert len(bad) == 1 or f"{len(bad) - 1} more of {PIPE_ROWS} rows" in msg


def test_no_warning_inside_the_range_or_for_inactive_calls():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ext_tuq.call("MPUK_", [[5, 3, 80, 50, 8], [16, 4, 80, 50, 8]])
        ext_tuq.solar_radiation(np.arange(1, 366), 12, 45)
        ext_tuq.call("SOLAR_RADIATION", [172, 12, 95], active=0)
        ext_tuq.call("MPUK_", [17, 3, 80, 50, 8], check=False)
        ext_tuq.pipe_pair_loss(17, 3, 80, 50, 8, check=False)


def test_warnings_can_be_turned_into_errors_or_silenced():
    with warnings.catch_warnings():
        warnings.simplefilter("error", ext_tuq.DomainWarning)
        with pytest.raises(ext_tuq.DomainWarning):
            ext_tuq.twin_pipe_loss(15, 4, 80, 50, 8)
        warnings.simplefilter("ignore", ext_tuq.DomainWarning)
        r = ext_tuq.twin_pipe_loss(15, 4, 80, 50, 8)
    assert math.isnan(r.q1)
