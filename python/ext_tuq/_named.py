"""The named layer: one function per export, keyword arguments named by the
input symbols, numpy broadcasting, named tuples of arrays out."""
import collections
import difflib
import inspect
import math
import operator
import textwrap

import numpy as np

from . import _frames
from ._core import _FUNCTIONS, _as_active, _as_float, _run, exports

# The named functions of the exports with inputs: (Python name, export, the
# input positions the export never reads), from the metadata table.
_NAMES = tuple(f for f in _FUNCTIONS if exports[f[1]].inputs)

_ZERO = np.zeros(1)


def _camel(name):
    return "".join(p.capitalize() for p in name.split("_"))


# One example per function: its call and what it prints (run as a doctest).
_EXAMPLES = {
    "pipe_pair_loss": ("ext_tuq.pipe_pair_loss(size=5, series=3, T1=80, T2=50, Tg=8)",
                       "PipePairLossResult(q1=11.415523941453877, q2=6.507574289977099)"),
    "twin_pipe_loss": ("ext_tuq.twin_pipe_loss(size=5, series=3, T1=80, T2=50, Tg=8).q1",
                       "11.324123716809506"),
    "borehole": ("ext_tuq.borehole(Tb=10, T1=4, T2=6, lambda_p=0.42, lambda_f=1.5,\n"
                 "...                  lambda_g=2.5, Di=0.026, Dp=0.032, Db=0.11, E=0.055,\n"
                 "...                  h=1000).R11", "0.21430507207639085"),
    "solar_radiation": ("ext_tuq.solar_radiation(n=172, hour=12, lat=[0, 50]).N",
                        "array([12.        , 16.15036402])"),
    "window_transmission": ("ext_tuq.window_transmission(300, 150, 50, 200, 2, 4, 1.5, 3,\n"
                            "...                             tau=0.6).Qsum", "1125.0"),
    "room_distribution": ("ext_tuq.room_distribution(400, 200, 100, 300, 12, 10, 12, 10,\n"
                          "...                           Af=20, f=0.5).qf", "25.0"),
    "radiator_output": ("ext_tuq.radiator_output(Tw=[45, 55], Tr=20, Phi_n=1000, dT_n=50,\n"
                        "...                         n=1.3).Phi",
                        "array([406.12619818, 628.96640925])"),
    "water_draws": ("ext_tuq.water_draws(N=[10, 1000], p1=0.3, p2=0.1).N",
                    "array([  10., 1000.])"),
    "water_draws_reduced": ("ext_tuq.water_draws_reduced(N=100, p1=0.3, p2=0.6, k1=10, k2=-5).N",
                            "100.0"),
}

# What solar_radiation's hour is, and how to get it from clock time.
_SOLAR_TIME = """\
The hour is solar time: 12 is solar noon, when the sun crosses the meridian.
``times=`` takes the timestamps as given (their wall-clock reading, in their
own time zone, is the day and the hour), so pass times in solar time. Local
mean solar time is universal time plus the longitude over 15 degrees an hour
(east positive); the equation of time, up to about 16 minutes, is left out
here and may be added to it::

    utc = local_times.tz_convert("UTC").tz_localize(None)
    solar = utc + pd.to_timedelta(longitude / 15, unit="h")
    ext_tuq.solar_radiation(times=solar, lat=latitude)
"""


def _sentence(text):
    """text with a capital first letter and a full stop."""
    text = text[0].upper() + text[1:]
    return text if text.endswith(".") else text + "."


def _unit(s):
    return "dimensionless" if s.unit == "-" else s.unit


def _entry(s):
    """A numpydoc description of a slot: meaning, unit, range."""
    rng = f"; range {s.range}" if s.range else ""
    caveat = f" ({s.caveat})" if s.caveat else ""
    return _sentence(f"{s.meaning}{caveat} [{_unit(s)}]{rng}")


def _wrap(text, indent):
    return textwrap.fill(text, 88, initial_indent=indent, subsequent_indent=indent,
                         break_on_hyphens=False, break_long_words=False)


def _bullet(text, indent):
    return textwrap.fill(text, 88, initial_indent=indent + "- ",
                         subsequent_indent=indent + "  ", break_on_hyphens=False,
                         break_long_words=False)


def _indent(lines):
    """A docstring of these lines, each indented as in a function body."""
    text = "\n".join(lines).split("\n")
    return "\n".join("    " + l if l else "" for l in text) + "\n    "


def _doc(pyname, e, args, result, timed):
    pad = "    "
    lines = ["", _sentence("the " + e.purpose), "",
             _wrap(f"The export {e.name} (ordinal {e.ordinal}), called once per element of the "
                   "broadcast inputs in C order. Inputs are numbers, array-likes or pandas "
                   "Series, broadcast together; Series give a DataFrame over their index "
                   "(indexes that hold the same labels are aligned, others refused).", ""),
             "", "Parameters", "----------"]
    for s in args:
        lines += [f"{s.symbol} : array_like" + (", optional" if timed else ""),
                  _wrap(_entry(s) + (" Not with times." if timed and s.symbol != "lat"
                                     else ""), pad)]
    if timed:
        lines += ["times : DatetimeIndex, Series of datetimes or datetime64 array, optional",
                  _wrap("In place of n and hour: the day of the year and the time of day "
                        "in hours of each timestamp as given (see the notes); the result is "
                        "indexed by a DatetimeIndex, or by a Series' own index.", pad)]
    if e.active:
        lines += ["active : array_like of int, default 1",
                  _wrap("The active word, broadcast with the inputs; with 0 the export "
                        f"writes {e.when_inactive}; positions it leaves alone read NaN.", pad)]
    lines += ["check : bool, default True",
              _wrap("Emit an ext_tuq.DomainWarning for inputs outside the meaningful range "
                    "(False: no checks, a little faster).", pad),
              "threads : int, optional",
              _wrap("Threads to cut the rows into, run at once with the bits of one thread; "
                    "by default one per ext_tuq.ROWS_PER_THREAD rows of the export, up to the "
                    "usable cores." + (" This export draws: it runs on one thread."
                                       if e.name in ("WATER", "WATER2") else ""), pad)]
    columns = _frames.output_columns(e)
    lines += ["", "Returns", "-------", f"{result.__name__} or pandas.DataFrame",
              _wrap("The outputs as fields (float64 arrays of the broadcast shape, floats when "
                    "every input is a scalar), or as the columns of a DataFrame when an input "
                    f"is a Series ({', '.join(columns)}):", pad), ""]
    lines += [_bullet(f"{s.symbol}: {_entry(s)}", pad) for s in e.outputs]
    lines += ["", "Warns", "-----", "DomainWarning",
              _wrap("For inputs outside the meaningful range, once per call: the first such "
                    "row and how many there are; the result is the library's all the same.",
                    pad), "", "See Also", "--------",
              "call : The export on rows of its inputs, as a float64 array.", "",
              "Notes", "-----"]
    lines += [_bullet(n, "") for n in e.notes]
    if timed:
        lines += ["", _SOLAR_TIME.rstrip()]
    call, shows = _EXAMPLES[pyname]
    lines += ["", "Examples", "--------", f">>> {call}", shows]
    return _indent(lines)


def _result_doc(pyname, e, result):
    pad = "    "
    lines = ["", f"The outputs of {pyname}, one field per output symbol.", "",
             "Parameters", "----------"]
    for s in e.outputs:
        lines += [f"{s.symbol} : float or numpy.ndarray", _wrap(_entry(s), pad)]
    return _indent(lines)


def _broadcast(named):
    """The broadcast shape of (name, array) pairs, naming them if none exists."""
    try:
        return np.broadcast_shapes(*(a.shape for _, a in named))
    except ValueError:
        shapes = ", ".join(f"{n} {a.shape}" for n, a in named)
        raise ValueError(f"shapes do not broadcast: {shapes}") from None


def _prepare(named, index=None, first=None):
    """(name, value) pairs as (name, array) pairs (int32 for "active", float64
    for the rest), their broadcast shape and the index of their Series (or of
    `first`'s index, given), aligned or refused; None without Series."""
    named, index, first = _frames.align(named, index, first)
    named = [(n, _as_active(v) if n == "active" else _as_float(v, n)) for n, v in named]
    shape = _broadcast(named)
    if index is not None:
        _frames.check_rows(index, shape, first)
    return named, shape, index


def _column(a, shape):
    """A as one float64 (or int32) column over the rows of `shape`, without a
    copy where broadcasting allows it (a scalar becomes a column of step 0)."""
    if a.ndim == 0:
        return np.broadcast_to(a.reshape(1), (math.prod(shape),))
    return np.broadcast_to(a, shape).reshape(-1)


def _nearest(word, names):
    """The name that `word` most likely meant: the same letters in another
    case, else one that begins the other (Tground for Tg), else the closest
    by spelling; None if nothing is close."""
    low = {n.lower(): n for n in names}
    if word.lower() in low:
        return low[word.lower()]
    w = word.lower()
    starts = [n for n in names if w.startswith(n.lower()) or n.lower().startswith(w)]
    if starts:
        return max(starts, key=len)
    near = difflib.get_close_matches(w, list(low), n=1, cutoff=0.5)
    return low[near[0]] if near else None


def _bind(pyname, signature, pargs, kwargs):
    """The arguments bound as Python binds them, with an unknown keyword named
    (and the nearest parameter suggested) before a missing argument."""
    for k in kwargs:
        if k not in signature.parameters:
            near = _nearest(k, list(signature.parameters))
            hint = f"; did you mean {near!r}?" if near else ""
            raise TypeError(f"{pyname}() got an unexpected keyword argument {k!r}{hint}")
    try:
        bound = signature.bind(*pargs, **kwargs)
    except TypeError as exc:
        raise TypeError(f"{pyname}(): {exc}") from None
    bound.apply_defaults()
    return bound


def _make(pyname, e, skip):
    args = [s for k, s in enumerate(e.inputs) if k not in skip]
    # solar_radiation also takes times= in place of n and hour: its inputs
    # default to None and the checks for missing ones are made here
    timed = e.name == "SOLAR_RADIATION"
    P = inspect.Parameter
    params = [P(s.symbol, P.POSITIONAL_OR_KEYWORD, **({"default": None} if timed else {}))
              for s in args]
    if timed:
        params.append(P("times", P.KEYWORD_ONLY, default=None))
    if e.active:
        params.append(P("active", P.KEYWORD_ONLY, default=1))
    params.append(P("check", P.KEYWORD_ONLY, default=True))
    params.append(P("threads", P.KEYWORD_ONLY, default=None))
    signature = inspect.Signature(params)
    result = collections.namedtuple(_camel(pyname) + "Result",
                                    [s.symbol for s in e.outputs])
    # A class of the package's namespace (ext_tuq.PipePairLossResult), so
    # that pickle finds it by name: results cross process pools.
    result.__module__ = "ext_tuq"
    result.__doc__ = _result_doc(pyname, e, result)
    positions = [k for k in range(e.n_inputs) if k not in skip]
    columns_out = _frames.output_columns(e)

    def function(*pargs, **kwargs):
        bound = _bind(pyname, signature, pargs, kwargs)
        values = {s.symbol: bound.arguments[s.symbol] for s in args}
        index = first = None
        if timed:
            times = bound.arguments["times"]
            if times is not None:
                given = [k for k in ("n", "hour") if values[k] is not None]
                if given:
                    raise TypeError(f"{pyname}(): times gives n and hour; pass times or "
                                    f"{' and '.join(given)}, not both")
                values["n"], values["hour"], index = _frames.day_and_hour(times)
                first = "times"
            for k, v in values.items():
                if v is None:
                    raise TypeError(f"{pyname}(): missing a required argument: {k!r}")
        named = list(values.items())
        if e.active:
            named.append(("active", bound.arguments["active"]))
        named, shape, index = _prepare(named, index, first)
        rows = math.prod(shape)
        columns = [None] * e.n_inputs
        for k, (_, a) in zip(positions, named):
            columns[k] = _column(a, shape)
        for k in skip:
            columns[k] = np.broadcast_to(_ZERO, (rows,))
        active = None
        if e.active:
            w = named[-1][1]
            active = w.reshape(1) if w.ndim == 0 else np.ascontiguousarray(_column(w, shape))
        out = [np.empty(rows) for _ in e.outputs]
        _run(e, columns, out, active, None, bool(bound.arguments["check"]), pyname, shape,
             bound.arguments["threads"])
        if index is not None:
            return _frames.frame(index, columns_out, out)
        if shape == ():
            return result(*(float(o[0]) for o in out))
        return result(*(o.reshape(shape) for o in out))

    function.__name__ = function.__qualname__ = pyname
    function.__module__ = "ext_tuq"
    function.__signature__ = signature
    function.__doc__ = _doc(pyname, e, args, result, timed)
    function.Result = result
    function.export = e.name
    return function


def _count(n, what):
    try:
        n = operator.index(n)
    except TypeError:
        raise TypeError(f"n: the number of draws must be an integer, got "
                        f"{type(n).__name__}") from None
    if n < 0:
        raise ValueError(f"n: the number of draws must be >= 0, got {n}")
    return n


def _draws(pyname, e):
    def function(n):
        n = _count(n, pyname)
        out = np.empty(n)
        _run(e, [], [out], np.ones(1, np.int32) if n else np.ones(0, np.int32), None, False,
             pyname, (n,))
        return out

    # Always the active word 1: the output as an active call writes it.
    s = e.outputs[0]
    meaning = s.meaning.split("; inactive:")[0].replace("; active: ", ": ")
    rng = s.range.split(" active")[0]
    function.__name__ = function.__qualname__ = pyname
    function.__module__ = "ext_tuq"
    function.__doc__ = _indent([
        "", _sentence(f"{e.purpose}, n times"), "",
        _wrap(f"n {e.name} calls in a row, each with the active word 1.", ""), "",
        "Parameters", "----------", "n : int", "    The number of draws, n >= 0.", "",
        "Returns", "-------", "numpy.ndarray",
        _wrap(f"The n float64 numbers {s.symbol}, {meaning}; range {rng}.", "    "), "",
        "See Also", "--------", "Generator : Draws from a state of one's own.", "",
        "Notes", "-----"] + [_bullet(t, "") for t in e.notes] + [
        "", "Examples", "--------", f">>> ext_tuq.{pyname}(3).shape", "(3,)"])
    function.export = e.name
    return function


_made = {pyname: _make(pyname, exports[name], skip) if exports[name].inputs
         else _draws(pyname, exports[name]) for pyname, name, skip in _FUNCTIONS}
uniform = _made["uniform"]
runtime_uniform = _made["runtime_uniform"]
pipe_pair_loss = _made["pipe_pair_loss"]
twin_pipe_loss = _made["twin_pipe_loss"]
borehole = _made["borehole"]
solar_radiation = _made["solar_radiation"]
window_transmission = _made["window_transmission"]
room_distribution = _made["room_distribution"]
radiator_output = _made["radiator_output"]
water_draws = _made["water_draws"]
water_draws_reduced = _made["water_draws_reduced"]

PipePairLossResult = pipe_pair_loss.Result
TwinPipeLossResult = twin_pipe_loss.Result
BoreholeResult = borehole.Result
SolarRadiationResult = solar_radiation.Result
WindowTransmissionResult = window_transmission.Result
RoomDistributionResult = room_distribution.Result
RadiatorOutputResult = radiator_output.Result
WaterDrawsResult = water_draws.Result
WaterDrawsReducedResult = water_draws_reduced.Result

#: Python function name -> export name, for all eleven exports.
NAMED_FUNCTIONS = {"uniform": uniform.export, "runtime_uniform": runtime_uniform.export,
                   **{pyname: name for pyname, name, _ in _NAMES}}
