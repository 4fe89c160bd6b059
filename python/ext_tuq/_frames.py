"""pandas in, pandas out, and timestamps for the solar export.

pandas stays optional: it is never imported here. An input is a pandas
object only if the caller's pandas made it, so the module pandas is looked up
in sys.modules, where the caller's import put it.
"""
import sys

import numpy as np

from . import _ext_tuq

# Each export's output column names, from the library's metadata table.
_COLUMNS = {d["name"]: list(d["columns"]) for d in _ext_tuq.exports()}


def pandas():
    """The pandas module if the process has imported it, else None."""
    return sys.modules.get("pandas")


def output_columns(e):
    """The result's column names, as the tool's CSV names them: the output
    symbols, with "_out" added to one that is also an input symbol (WATER's
    N)."""
    return list(_COLUMNS[e.name])


def _why(a, b):
    if len(a) != len(b):
        return f"{len(a)} and {len(b)} labels"
    if not (a.is_unique and b.is_unique):
        return "duplicate labels in another order"
    return "different labels"


def conform(value, name, index, first):
    """The values of Series `value` in the order of `index` (the index of the
    argument `first`): as they are where the indexes are equal, reordered where
    both hold the same unique labels, refused otherwise (never by position)."""
    if value.index.equals(index):
        return value.to_numpy()
    if (index.is_unique and value.index.is_unique and len(index) == len(value.index)
            and bool(value.index.isin(index).all())):
        return value.reindex(index).to_numpy()
    raise ValueError(
        f"{first} and {name}: Series with different indexes ({_why(index, value.index)}); "
        f"align them first ({first}, {name} = {first}.align({name})) or pass "
        f"{name}.to_numpy() to take its values by position")


def align(named, index=None, first=None):
    """(name, value) pairs with every Series replaced by its values in the
    order of one index: that of `first` if given, else of the first Series.
    Returns the pairs, the index (None: no Series among them) and the name
    of the argument it came from."""
    pd = pandas()
    if pd is None:
        return named, index, first
    out = []
    for name, v in named:
        if isinstance(v, pd.DataFrame):
            raise TypeError(f"{name}: a DataFrame, not one column; pass one of its columns")
        if isinstance(v, pd.Series):
            if index is None:
                index, first = v.index, name
                v = v.to_numpy()
            else:
                v = conform(v, name, index, first)
        out.append((name, v))
    return out, index, first


def check_rows(index, shape, first):
    """The inputs of an indexed result broadcast to one row per label."""
    if shape != (len(index),):
        raise ValueError(f"{first}: a Series of {len(index)} rows, but the inputs broadcast "
                         f"to shape {shape}: an indexed result has one row per label")


def frame(index, columns, values):
    """A DataFrame of the output columns over `index`."""
    return pandas().DataFrame(dict(zip(columns, values)), index=index)


def day_and_hour(times):
    """(n, hour, index) of timestamps as given: the day of the year (1 on
    1 January) and the time of day in hours, of the wall-clock reading in
    the timestamps' own time zone; NaN for NaT. index: the result's index
    (the DatetimeIndex itself, a Series' index), None for numpy values."""
    pd = pandas()
    index = None
    if pd is not None and isinstance(times, pd.Timestamp):
        times = (times.tz_localize(None) if times.tz is not None else times).to_datetime64()
    elif pd is not None and isinstance(times, pd.DatetimeIndex):
        index = times
        times = (times.tz_localize(None) if times.tz is not None else times).to_numpy()
    elif pd is not None and isinstance(times, pd.Series):
        if not pd.api.types.is_datetime64_any_dtype(times.dtype):
            raise TypeError(f"times: a Series of timestamps expected, got dtype {times.dtype}")
        index = times.index
        times = (times.dt.tz_localize(None) if times.dt.tz is not None else times).to_numpy()
    t = np.asarray(times)
    if t.dtype.kind != "M":
        raise TypeError("times: timestamps expected (a pandas DatetimeIndex, a Series of "
                        f"datetimes or numpy datetime64 values), got dtype {t.dtype}")
    day = t.astype("datetime64[D]")
    year = day.astype("datetime64[Y]").astype("datetime64[D]")
    n = (day - year).astype(np.int64).astype(np.float64) + 1.0
    # the time since midnight in the timestamps' unit, divided once by an hour
    # in that unit (an exact integer count over an exact integer)
    hour = np.asarray((t - day) / np.timedelta64(1, "h"), dtype=np.float64)
    nat = np.isnat(t)
    if nat.any():
        n = np.where(nat, np.nan, n)
        hour = np.where(nat, np.nan, hour)
    return n, hour, index
