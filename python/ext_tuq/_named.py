"""The named layer: one function per export, keyword arguments named by the
input symbols, numpy broadcasting, named tuples of arrays out."""
import collections
import difflib
import inspect
import math
import operator

import numpy as np

from . import _frames
from ._core import _as_active, _as_float, _run, exports

# Python name of each export, and the input positions the export never
# reads (not arguments; passed as 0).
_NAMES = (
    ("pipe_pair_loss", "MPUK_", ()),
    ("twin_pipe_loss", "MPUK", ()),
    ("borehole", "BOREHOLE", ()),
    ("solar_radiation", "SOLAR_RADIATION", ()),
    ("window_transmission", "TUQ_TRANSM_IRRAD_CALC", ()),
    ("room_distribution", "TRANSMRAD_4WALLDISTRIB", ()),
    ("radiator_output", "TUQ_RADIATOR_CALC", ()),
    ("water_draws", "WATER", (1,)),
    ("water_draws_reduced", "WATER2", ()),
)

_ZERO = np.zeros(1)


def _camel(name):
    return "".join(p.capitalize() for p in name.split("_"))


def _slot_line(s):
    unit = "" if s.unit == "-" else f" [{s.unit}]"
    rng = f", range {s.range}" if s.range else ""
    return f"    {s.symbol}{unit}{rng}\n        {s.meaning}"


def _doc(pyname, e, args, result):
    lines = [f"{e.purpose[0].upper()}{e.purpose[1:]}.", "",
             f"The export {e.name} (ordinal {e.ordinal}), called once per element of "
             "the broadcast inputs, in C order.", "",
             "Parameters (numbers, lists, numpy arrays or pandas Series; broadcast "
             "together)", "----------"]
    lines += [_slot_line(s) for s in args]
    if e.active:
        lines.append("    active (keyword only, default 1)\n        the active word, "
                     "broadcast with the inputs; with 0 the export writes "
                     f"{e.when_inactive}; positions it leaves alone read NaN")
    lines.append("    check (keyword only, default True)\n        emit an ext_tuq.DomainWarning "
                 "for inputs outside the meaningful range (False: no checks, a little faster)")
    lines += ["", "Returns", "-------",
              f"    {result.__name__}({', '.join(result._fields)}): float64 arrays of the "
              "broadcast shape (floats when every input is a scalar)"]
    lines += [_slot_line(s) for s in e.outputs]
    lines += ["", "Notes", "-----"] + [f"    - {n}" for n in e.notes]
    lines += ["    - Inputs outside the meaningful range give the library's result and "
              "an ext_tuq.DomainWarning."]
    return "\n".join(lines)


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
    result.__doc__ = f"The outputs of {pyname}: {', '.join(result._fields)}."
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
    function.__doc__ = _doc(pyname, e, args, result)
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
    function.__doc__ = (
        f"{e.purpose[0].upper()}{e.purpose[1:]}, n times: n {e.name} calls in a row, each "
        "with the active word 1.\n\n"
        f"Returns a float64 array of n numbers {s.symbol}, {meaning}; range {rng}.\n\n"
        "Notes\n-----\n" + "\n".join(f"    - {t}" for t in e.notes))
    function.export = e.name
    return function


uniform = _draws("uniform", exports["EXT_TUQ1"])
runtime_uniform = _draws("runtime_uniform", exports["RANDOM_UNIFORM"])

_made = {pyname: _make(pyname, exports[name], skip) for pyname, name, skip in _NAMES}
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
NAMED_FUNCTIONS = {"uniform": "EXT_TUQ1", "runtime_uniform": "RANDOM_UNIFORM",
                   **{pyname: name for pyname, name, _ in _NAMES}}
