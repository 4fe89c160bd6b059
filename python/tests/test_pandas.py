"""pandas in, pandas out: a DataFrame over the inputs' index, indexes
aligned or refused (never combined by position); timestamps for the solar
export. numpy in stays numpy, without importing pandas."""
import subprocess
import sys

import numpy as np
import pytest

import ext_tuq
from conftest import assert_bits_equal

pd = pytest.importorskip("pandas")
# day 366 of a leap year, NaT, rows taken by position: warned, tested below
pytestmark = pytest.mark.filterwarnings("ignore::ext_tuq.DomainWarning")


def test_series_in_frame_out_over_the_index():
    days = pd.Series([1.0, 100, 172, 355], index=list("abcd"), name="day")
    r = ext_tuq.solar_radiation(n=days, hour=12, lat=50)
    assert isinstance(r, pd.DataFrame) and list(r.index) == list("abcd")
    assert list(r.columns) == ["G0", "E0", "delta", "H0", "N"]
    want = ext_tuq.solar_radiation(days.to_numpy(), 12, 50)
    for k, col in enumerate(r.columns):
        assert_bits_equal(r[col].to_numpy(), want[k], col)
    # a numpy array of the same length has no index: taken by position
    r2 = ext_tuq.solar_radiation(days, np.full(4, 12.0), lat=50)
    assert_bits_equal(r2.to_numpy(), r.to_numpy())


def test_equal_indexes_with_duplicates_and_reordered_labels():
    idx = pd.Index([3, 1, 1, 2])
    n = pd.Series([10.0, 20, 30, 40], index=idx)
    lat = pd.Series([0.0, 45, -45, 60], index=idx)
    r = ext_tuq.solar_radiation(n, 12, lat)
    assert r.index.equals(idx)
    assert_bits_equal(r.H0.to_numpy(), ext_tuq.solar_radiation(n.to_numpy(), 12, lat.to_numpy()).H0)
    # the same unique labels in another order: aligned as pandas aligns them
    a = pd.Series([10.0, 20, 30], index=["x", "y", "z"])
    b = pd.Series([60.0, 0, 45], index=["z", "x", "y"])
    r = ext_tuq.solar_radiation(a, 12, b)
    assert list(r.index) == ["x", "y", "z"]
    assert_bits_equal(r.H0.to_numpy(), ext_tuq.solar_radiation([10, 20, 30], 12, [0, 45, 60]).H0)


@pytest.mark.parametrize("other, why", [
    (pd.Series([1.0, 2, 3], index=[0, 1, 5]), "different labels"),
    (pd.Series([1.0, 2], index=[0, 1]), "3 and 2 labels"),
    (pd.Series([1.0, 2, 3], index=[1, 0, 0]), "duplicate labels in another order"),
])
def test_different_indexes_are_refused(other, why):
    base = pd.Series([1.0, 2, 3], index=[0, 1, 0] if "duplicate" in why else [0, 1, 2])
    with pytest.raises(ValueError, match=rf"^n and lat: Series with different indexes \({why}\); "
                                         r"align them first .* or pass lat.to_numpy\(\)"):
        ext_tuq.solar_radiation(n=base, hour=12, lat=other)


def test_indexed_result_needs_one_row_per_label():
    with pytest.raises(ValueError, match=r"^n: a Series of 3 rows, but the inputs broadcast "
                                         r"to shape \(2, 3\)"):
        ext_tuq.solar_radiation(pd.Series([1.0, 2, 3]), [[12], [13]], 50)
    with pytest.raises(TypeError, match=r"^lat: a DataFrame"):
        ext_tuq.solar_radiation(1, 12, pd.DataFrame({"a": [1.0]}))


def test_call_with_a_frame_takes_columns_by_symbol():
    rows = pd.DataFrame({"lat": [50.0, -30, 10], "n": [172.0, 10, 300], "hour": [12.0, 9, 15]},
                        index=pd.Index(["p", "q", "r"], name="site"))
    out = ext_tuq.call("SOLAR_RADIATION", rows)
    assert isinstance(out, pd.DataFrame) and out.index.equals(rows.index)
    assert_bits_equal(out.to_numpy(),
                      ext_tuq.call("SOLAR_RADIATION", rows[["n", "hour", "lat"]].to_numpy()))
    # active as a Series, aligned with the rows; the echo a Series over the index
    active = pd.Series([0, 1, 1], index=["r", "p", "q"])
    out, echo = ext_tuq.call("SOLAR_RADIATION", rows, active=active, return_echo=True)
    assert list(echo) == [1, 1, 0] and echo.index.equals(rows.index)
    with pytest.raises(ValueError, match="inputs and active: Series with different indexes"):
        ext_tuq.call("SOLAR_RADIATION", rows, active=pd.Series([1, 1, 1]))
    # without every symbol among its columns: taken by position
    assert_bits_equal(ext_tuq.call("SOLAR_RADIATION", rows.set_axis(list("abc"), axis=1)).to_numpy(),
                      ext_tuq.call("SOLAR_RADIATION", rows.to_numpy()))


def test_call_with_one_row_as_a_series():
    row = pd.Series([50.0, 172, 12], index=["lat", "n", "hour"])     # taken by symbol
    got = ext_tuq.call("SOLAR_RADIATION", row)
    assert list(got.index) == ["G0", "E0", "delta", "H0", "N"]
    assert_bits_equal(got.to_numpy(), ext_tuq.call("SOLAR_RADIATION", [172, 12, 50]))


def test_an_output_named_as_an_input_gets_out():
    frame = ext_tuq.water_draws(N=pd.Series([10.0, 0]), p1=0.3, p2=0.6)
    assert list(frame.columns) == ["N_out", "c1", "c2"]
    rows = pd.DataFrame({"N": [10.0], "unused": [0.0], "p1": [0.3], "p2": [0.6]})
    assert list(ext_tuq.call("WATER", rows).columns) == ["N_out", "c1", "c2"]


def test_numpy_in_stays_numpy_and_pandas_stays_unimported():
    code = ("import sys, numpy as np, ext_tuq\n"
            "r = ext_tuq.solar_radiation(np.arange(1, 4), 12, 50, times=None)\n"
            "t = ext_tuq.solar_radiation(times=np.array(['2024-02-29T12'], 'datetime64[s]'), lat=50)\n"
            "c = ext_tuq.call('MPUK_', [[5, 3, 80, 50, 8]])\n"
            "assert type(r).__name__ == 'SolarRadiationResult' and type(r.H0) is np.ndarray\n"
            "assert type(t.H0) is np.ndarray and type(c) is np.ndarray\n"
            "assert 'pandas' not in sys.modules, 'pandas imported'\n")
    proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0, proc.stderr


# Timestamps as given: the day of the year and the time of day in hours of
# the wall-clock reading, in the timestamps' own zone.
STAMPS = [("2023-12-31 23:30", 365, 23.5), ("2024-01-01 00:15", 1, 0.25),
          ("2024-02-28 18:00", 59, 18.0), ("2024-02-29 12:00", 60, 12.0),
          ("2024-03-01 00:00:36", 61, 0.01), ("2024-12-31 06:00", 366, 6.0),
          ("1969-07-20 20:17:40", 201, 20 + 17 / 60 + 40 / 3600)]


def _expected(lat):
    n = np.array([s[1] for s in STAMPS], dtype=float)
    hour = np.array([(pd.Timestamp(s[0]) - pd.Timestamp(s[0]).normalize()) / pd.Timedelta(hours=1)
                     for s in STAMPS])
    assert np.allclose(hour, [s[2] for s in STAMPS], rtol=0, atol=1e-12)
    return ext_tuq.solar_radiation(n, hour, lat)


@pytest.mark.parametrize("tz", [None, "UTC", "Europe/Berlin", "America/St_Johns"])
def test_times_as_a_datetime_index(tz):
    times = pd.DatetimeIndex([s[0] for s in STAMPS]).tz_localize(tz)
    r = ext_tuq.solar_radiation(times=times, lat=50)
    assert r.index.equals(times)
    want = _expected(50)
    for k, col in enumerate(r.columns):
        assert_bits_equal(r[col].to_numpy(), want[k], col)


def test_times_as_a_series_numpy_and_with_nat():
    times = pd.Series(pd.to_datetime([s[0] for s in STAMPS]), index=range(10, 17))
    lat = pd.Series(np.linspace(-60, 60, 7), index=range(16, 9, -1))
    r = ext_tuq.solar_radiation(times=times, lat=lat)
    assert list(r.index) == list(range(10, 17))
    assert_bits_equal(r.H0.to_numpy(), _expected(lat.reindex(times.index).to_numpy()).H0)
    stamps = np.array([s[0].replace(" ", "T") for s in STAMPS] + ["NaT"], "datetime64[ms]")
    got = ext_tuq.solar_radiation(times=stamps.reshape(2, 4), lat=50)
    assert got.H0.shape == (2, 4) and np.isnan(got.H0[1, 3])
    assert_bits_equal(got.H0.reshape(-1)[:-1], _expected(50).H0)
    assert_bits_equal(ext_tuq.solar_radiation(times=stamps[3], lat=50).H0, _expected(50).H0[3])
    assert_bits_equal(ext_tuq.solar_radiation(times=pd.Timestamp(STAMPS[3][0], tz="Asia/Tokyo"),
                                              lat=50).H0, _expected(50).H0[3])


def test_day_366_of_a_leap_year_warns_as_the_export_states_its_range():
    with pytest.warns(ext_tuq.DomainWarning, match=r"row 1: n = 366 is outside its range 1 to 365"):
        ext_tuq.solar_radiation(times=pd.DatetimeIndex(["2024-12-30", "2024-12-31"]), lat=50)


@pytest.mark.parametrize("call, exc, pattern", [
    (lambda: ext_tuq.solar_radiation(172, times=pd.DatetimeIndex(["2024-01-01"]), lat=50),
     TypeError, r"^solar_radiation\(\): times gives n and hour; pass times or n, not both$"),
    (lambda: ext_tuq.solar_radiation(times=pd.DatetimeIndex(["2024-01-01"])),
     TypeError, r"^solar_radiation\(\): missing a required argument: 'lat'$"),
    (lambda: ext_tuq.solar_radiation(172, lat=50),
     TypeError, r"^solar_radiation\(\): missing a required argument: 'hour'$"),
    (lambda: ext_tuq.solar_radiation(times=[1, 2], lat=50),
     TypeError, r"^times: timestamps expected .*got dtype int64$"),
    (lambda: ext_tuq.solar_radiation(times=pd.Series([1.0]), lat=50),
     TypeError, r"^times: a Series of timestamps expected, got dtype float64$"),
])
def test_times_errors(call, exc, pattern):
    with pytest.raises(exc, match=pattern):
        call()
