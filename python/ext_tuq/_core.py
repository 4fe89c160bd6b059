"""The raw layer: exports, call(), the conversions and the domain warnings."""
import concurrent.futures
import math
import numbers
import operator
import os
import sys
import threading
import types
import warnings
from typing import NamedTuple, Tuple

import numpy as np

from . import _ext_tuq, _frames

_LIBRARY_FILE = "ext_tuq.dll" if sys.platform == "win32" else "libext_tuq.so"

#: The shared library the package calls: the one installed beside it.
library_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), _LIBRARY_FILE)
_ext_tuq.load(library_path)


class DomainWarning(UserWarning):
    """
    Inputs outside the range in which the export's result means anything.

    The result is still the library's (often NaN); the message says why.
    """


class Limits(NamedTuple):
    """
    The checked bounds of an input's range (infinite: no bound).

    Parameters
    ----------
    lo : float
        The lower bound.
    hi : float
        The upper bound.
    lo_open : bool
        Whether lo itself is outside.
    hi_open : bool
        Whether hi itself is outside.
    count : bool
        Whether the bounds apply after the library's 32-bit selector conversion.
    """
    lo: float
    hi: float
    lo_open: bool   # lo itself is outside
    hi_open: bool
    count: bool     # compared after the library's 32-bit selector conversion


class Slot(NamedTuple):
    """
    One position of an export's input or output vector.

    Parameters
    ----------
    symbol : str
        Its symbol, the named functions' argument or field name.
    meaning : str
        What it is.
    unit : str
        Its unit, "-" for a pure number.
    range : str
        Its meaningful range as text, "" where none is stated.
    limits : Limits
        For inputs, the bounds of `range` that the domain checks use.
    caveat : str
        For outputs, what the value is not, "" if nothing.
    """
    symbol: str
    meaning: str
    unit: str
    range: str      # as text, "" where none is stated
    limits: Limits  # inputs: the bounds of `range` the domain checks use
    caveat: str     # outputs: what the value is not, "" if nothing


class Export(NamedTuple):
    """
    What one export reads and writes (from the library's metadata table).

    Parameters
    ----------
    name : str
        The export's name in the library.
    ordinal : int
        Its ordinal, 1 to 11.
    purpose : str
        What it computes.
    inputs : tuple of Slot
        The positions of its input vector.
    outputs : tuple of Slot
        The positions of its output vector.
    active : bool
        Whether it reads the active word and echoes it.
    when_inactive : str
        What it writes with the word 0.
    inactive_writes : tuple of int
        The output positions written with the word 0.
    notes : tuple of str
        What else to know of its results.
    draws : bool
        Whether it draws from the generator or the runtime's rand.
    """
    name: str
    ordinal: int
    purpose: str
    inputs: Tuple[Slot, ...]
    outputs: Tuple[Slot, ...]
    active: bool                    # reads the active word and echoes it
    when_inactive: str              # what it writes with the word 0
    inactive_writes: Tuple[int, ...]  # output positions written with the word 0
    notes: Tuple[str, ...]
    draws: bool                     # draws from the generator or the runtime's rand

    @property
    def n_inputs(self):
        return len(self.inputs)

    @property
    def n_outputs(self):
        return len(self.outputs)


def _slot(s):
    return Slot(*s[:4], Limits(*s[4]), s[5])


def _load_exports():
    table = {}
    for d in _ext_tuq.exports():
        table[d["name"]] = Export(
            name=d["name"], ordinal=d["ordinal"], purpose=d["purpose"],
            inputs=tuple(_slot(s) for s in d["inputs"]),
            outputs=tuple(_slot(s) for s in d["outputs"]),
            active=d["active"], when_inactive=d["when_inactive"],
            inactive_writes=tuple(d["inactive_writes"]), notes=tuple(d["notes"]),
            draws=d["draws"])
    return types.MappingProxyType(table)


#: Every export by name, in ordinal order: ``exports["MPUK_"].inputs[0].unit``.
exports = _load_exports()

# The package's function of each export, in ordinal order: its name and the
# input positions the export never reads (not arguments; passed as 0).
_FUNCTIONS = tuple((d["function"], d["name"], tuple(d["unread"])) for d in _ext_tuq.exports())


def _export(name):
    if not isinstance(name, str):
        raise TypeError(f"name: expected the name of an export (a str), got {type(name).__name__}")
    e = exports.get(name)
    if e is None:
        near = _ext_tuq.closest_export(name)
        raise ValueError(f"name: no export {name!r}; " + (f"did you mean {near!r}?" if near else
                         "ext_tuq.exports lists them"))
    return e


_FLOAT64 = np.dtype(np.float64)


def _as_float(x, what):
    """x as an aligned, native float64 array: no copy where it already is one
    (strided and read-only views included); a copy of the same values where
    the loops cannot read it as it lies (misaligned, other byte order, another
    type)."""
    try:
        a = np.asarray(x)
    except (TypeError, ValueError) as exc:
        raise ValueError(f"{what}: not an array of one shape ({exc})") from None
    kind = a.dtype.kind
    if a.dtype == np.float64:  # native byte order only: '>f8' is not equal
        if not a.flags.aligned:
            return a.copy()
        # an equal dtype that is another object (an unpickled array's, as
        # Dask's workers receive them): the same memory seen through numpy's
        # own float64, which the loops recognise
        return a if a.dtype is _FLOAT64 else a.view(_FLOAT64)
    if kind in "biuf":
        return a.astype(np.float64)
    if kind == "O":
        # Python numbers only: numpy would turn None into NaN and "3" into 3.
        for v in a.flat:
            if not isinstance(v, numbers.Real):
                raise TypeError(f"{what}: not numeric data ({v!r} is not a real number)")
        return a.astype(np.float64)
    raise TypeError(f"{what}: not numeric data (dtype {a.dtype})")


_I32_MIN, _I32_MAX = -2**31, 2**31 - 1


def _as_active(x):
    """The active word(s) as int32; every value must be a 32-bit integer."""
    try:
        a = np.asarray(x)
    except (TypeError, ValueError) as exc:
        raise ValueError(f"active: not an array of one shape ({exc})") from None
    kind = a.dtype.kind
    if kind == "b":
        return a.astype(np.int32)
    if kind == "O":
        try:
            a = a.astype(np.float64)
        except (TypeError, ValueError) as exc:
            raise TypeError(f"active: not numeric data ({exc})") from None
        kind = "f"
    if kind in "iu":
        if a.size and (a.min() < _I32_MIN or a.max() > _I32_MAX):
            raise ValueError("active: the active word is a 32-bit signed integer; "
                             "a value is outside -2147483648 to 2147483647")
        return a.astype(np.int32)
    if kind == "f":
        if a.size and not (np.all(np.isfinite(a)) and np.all(a == np.trunc(a))
                           and a.min() >= _I32_MIN and a.max() <= _I32_MAX):
            raise ValueError("active: the active word is a 32-bit signed integer; "
                             "a value is not a whole number in its range")
        return a.astype(np.int32)
    raise TypeError(f"active: not numeric data (dtype {a.dtype})")


def _active_column(active, shape, rows, what_shape):
    """The int32 column of active words for rows of this shape (or one word)."""
    if active.ndim == 0:
        return np.array([active], dtype=np.int32) if rows else np.ones(0, np.int32)
    try:
        return np.ascontiguousarray(np.broadcast_to(active, shape).reshape(-1))
    except ValueError:
        raise ValueError(f"active: shape {active.shape} does not broadcast to the "
                         f"{what_shape} {shape}") from None


def _cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not on every platform
        return os.cpu_count() or 1


#: The rows of one part with threads=None, by export: a thread is worth its
#: hand-over only for a part of this many rows or more (measured, see
#: docs/python.md). The exports that cost least a row are bound by memory and
#: the first touch of fresh result pages, and gain only on large calls.
ROWS_PER_THREAD = types.MappingProxyType({
    "SOLAR_RADIATION": 1 << 14, "BOREHOLE": 1 << 15, "TUQ_RADIATOR_CALC": 1 << 16,
    "MPUK_": 1 << 20, "MPUK": 1 << 20, "TUQ_TRANSM_IRRAD_CALC": 1 << 20,
    "TRANSMRAD_4WALLDISTRIB": 1 << 20})


def _thread_count(threads, rows, e):
    """The number of threads for `rows` rows of e: threads=None takes one per
    ROWS_PER_THREAD[e.name] rows, up to the usable cores; the drawing exports
    always run on one, so that their draws stay in row order."""
    if threads is None:
        t = min(_cores(), rows // ROWS_PER_THREAD.get(e.name, rows + 1))
    else:
        if isinstance(threads, bool):
            raise TypeError("threads: the number of threads must be an integer, got bool")
        try:
            t = operator.index(threads)
        except TypeError:
            raise TypeError("threads: the number of threads must be an integer or None, got "
                            f"{type(threads).__name__}") from None
        if t < 1:
            raise ValueError(f"threads: the number of threads must be >= 1, got {t}")
    if e.draws:
        return 1
    return max(1, min(t, rows))


_pool = None            # (pid, size, executor): the threads of the row parts
_pool_lock = threading.Lock()


def _executor(size):
    """A thread pool of at least `size` threads, made once per process (a
    pool inherited through fork has no threads in the child)."""
    global _pool
    with _pool_lock:
        if _pool is None or _pool[0] != os.getpid() or _pool[1] < size:
            # as many threads as cores at least, so that it is rarely made
            # again (a pool made before is left to finish its parts)
            size = max(size, _cores())
            _pool = (os.getpid(), size, concurrent.futures.ThreadPoolExecutor(
                size, thread_name_prefix="ext_tuq"))
        return _pool[2]


def _run(e, in_columns, out_columns, active_column, echo, check, label, shape, threads=1):
    """One call of e per row: inputs from n_in float64 columns, outputs to
    n_out; the echo words to `echo` unless it is None. With several threads
    the rows are cut into that many consecutive parts, each run by the same
    loop on its own thread (the extension releases the GIL), so every row
    gets the bits it gets on one thread."""
    rows = math.prod(shape)
    t = _thread_count(threads, rows, e)
    if t <= 1:
        n, first, messages = _ext_tuq.run(e.ordinal, in_columns, out_columns,
                                          active_column, echo, check)
    else:
        cuts = [rows * k // t for k in range(t + 1)]
        one_word = active_column is not None and len(active_column) == 1

        def part(k):
            lo, hi = cuts[k], cuts[k + 1]
            act = active_column if active_column is None or one_word else active_column[lo:hi]
            return _ext_tuq.run(e.ordinal, [c[lo:hi] for c in in_columns],
                                [c[lo:hi] for c in out_columns], act,
                                None if echo is None else echo[lo:hi], check)

        # the last part on this thread, which would otherwise only wait
        pending = [_executor(t - 1).submit(part, k) for k in range(t - 1)]
        last = part(t - 1)
        parts = [f.result() for f in pending] + [last]
        n = sum(p[0] for p in parts)
        first, messages = 0, []
        for k, p in enumerate(parts):
            if p[0]:
                first, messages = cuts[k] + p[1], p[2]
                break
    if n:
        _warn(label, n, rows, first, messages, shape)


def _warn(label, n, rows, first, messages, shape):
    text = "; ".join(messages)
    if shape == ():
        msg = f"{label}: {text}"
    else:
        where = np.unravel_index(first, shape)
        where = where[0] if len(where) == 1 else tuple(int(i) for i in where)
        msg = f"{label}: row {where}: {text}"
        if n > 1:
            msg += f" (and {n - 1} more of {rows} rows outside the meaningful range)"
    warnings.warn(DomainWarning(msg), stacklevel=4)


def call(name, inputs, active=1, *, return_echo=False, check=True, out=None, threads=None):
    """
    Call the export `name` once per row of `inputs`.

    The raw layer: row i of the result holds the outputs of the i-th call,
    the calls made in row order (C order over the leading axes).

    Parameters
    ----------
    name : str
        The export's name, a key of ext_tuq.exports.
    inputs : array_like or pandas.DataFrame
        Rows of shape (..., n_in), n_in the export's number of inputs (0 for
        EXT_TUQ1 and RANDOM_UNIFORM: shape (rows, 0)), in any layout numpy
        takes; or a DataFrame of one row per call, its columns taken by the
        input symbols where it has them all, else by position.
    active : array_like of int, default 1
        The active word, a 32-bit integer or an array of them that
        broadcasts to the rows' shape (...); read only by the active
        exports. A Series is aligned with a DataFrame's index.
    return_echo : bool, default False
        Also return the echo words, an int32 array of shape (...) (active
        exports only).
    check : bool, default True
        Emit a DomainWarning for rows outside the meaningful range.
    out : numpy.ndarray, optional
        A C-contiguous, aligned, writable float64 array of shape
        (..., n_out) to write the outputs into, sharing no memory with the
        inputs; it is also the result. Reusing one saves the cost of fresh
        memory on every call.
    threads : int, optional
        Cut the rows into this many consecutive parts, run at once, each
        row with the bits of one thread; by default one thread per
        ROWS_PER_THREAD[name] rows, up to the usable cores. The drawing
        exports run on one.

    Returns
    -------
    numpy.ndarray or pandas.DataFrame
        Float64 of shape (..., n_out); the outputs that an inactive call
        leaves unwritten (SOLAR_RADIATION's 1 to 4) are NaN. For a
        DataFrame, a DataFrame over its index with the output symbols as
        columns (an output that shares an input's symbol gets "_out":
        WATER's N_out). With return_echo, a pair of it and the echo words
        (a Series for a DataFrame).

    Warns
    -----
    DomainWarning
        For rows outside the meaningful range, once per call: the first
        such row and how many there are.

    See Also
    --------
    exports : What each export reads and writes.

    Examples
    --------
    >>> ext_tuq.call("MPUK_", [[5, 3, 80, 50, 8], [8, 2, 90, 60, -5]])
    array([[11.41552394,  6.50757429],
           [21.23497571, 14.27010568]])
    """
    e = _export(name)
    pd = _frames.pandas()
    index = row_labels = None
    if pd is not None and isinstance(inputs, pd.DataFrame):
        index = inputs.index
        symbols = [s.symbol for s in e.inputs]
        if inputs.columns.is_unique and set(symbols) <= set(inputs.columns):
            inputs = inputs[symbols]
        inputs = inputs.to_numpy()
        if isinstance(active, pd.Series):
            active = _frames.conform(active, "active", index, "inputs")
    elif pd is not None and isinstance(inputs, pd.Series):
        row_labels = _frames.output_columns(e)   # one row: a Series of the outputs
        symbols = [s.symbol for s in e.inputs]
        if inputs.index.is_unique and set(symbols) <= set(inputs.index):
            inputs = inputs[symbols]
        inputs = inputs.to_numpy()
    a = _as_float(inputs, "inputs")
    if a.ndim == 0 or a.shape[-1] != e.n_inputs:
        got = "a scalar" if a.ndim == 0 else f"shape {a.shape}, last dimension {a.shape[-1]}"
        symbols = ", ".join(s.symbol for s in e.inputs) or "none"
        raise ValueError(f"inputs: {e.name} takes {e.n_inputs} inputs per row "
                         f"({symbols}): the last dimension must be {e.n_inputs}, got {got}")
    if return_echo and not e.active:
        raise ValueError(f"return_echo: {e.name} does not use the active word, so has no echo")
    shape = a.shape[:-1]
    rows = math.prod(shape)
    words = _as_active(active)
    act = _active_column(words, shape, rows, "rows' shape")
    a = np.ascontiguousarray(a.reshape(rows, e.n_inputs))
    if out is None:
        result = np.empty((rows, e.n_outputs))
    else:
        _check_out(out, shape + (e.n_outputs,), a, act)
        result = out.view(_FLOAT64).reshape(rows, e.n_outputs)
    echo = np.empty(rows, dtype=np.int32) if return_echo else None
    _run(e, [a[:, k] for k in range(e.n_inputs)], [result[:, k] for k in range(e.n_outputs)],
         act, echo, check, e.name, shape, threads)
    result = out if out is not None else result.reshape(shape + (e.n_outputs,))
    if echo is not None:
        echo = echo.reshape(shape)
    if index is not None and out is None:
        result = pd.DataFrame(result, index=index, columns=_frames.output_columns(e))
        if echo is not None:
            echo = pd.Series(echo, index=index, name="echo")
    elif row_labels is not None and out is None:
        result = pd.Series(result, index=row_labels)
    if return_echo:
        return result, echo
    return result


def _check_out(out, shape, inputs, active):
    """Refuse an `out` that call() cannot write its rows into as they are."""
    if not isinstance(out, np.ndarray):
        raise TypeError(f"out: must be a numpy array, got {type(out).__name__}")
    if out.dtype != np.float64 or not out.dtype.isnative:
        raise TypeError(f"out: must be a native float64 array, got dtype {out.dtype}")
    if out.shape != shape:
        raise ValueError(f"out: must have shape {shape}, got {out.shape}")
    if not out.flags.c_contiguous or not out.flags.writeable or not out.flags.aligned:
        raise ValueError("out: must be C-contiguous, aligned and writable")
    if np.may_share_memory(out, inputs) or (active is not None
                                            and np.may_share_memory(out, active)):
        raise ValueError("out: must not share memory with the inputs or the active words")


def domain_warnings(name, inputs, active=1):
    """
    Return the domain warnings of one call, as strings.

    For many rows, call() and the named functions warn.

    Parameters
    ----------
    name : str
        The export's name.
    inputs : array_like
        One row of the export's inputs.
    active : int, default 1
        The active word.

    Returns
    -------
    list of str
        The messages, empty for a row inside the meaningful range.

    Examples
    --------
    >>> ext_tuq.domain_warnings("MPUK_", [17, 3, 80, 50, 8])[0][:32]
    'size = 17 is outside its range 0'
    """
    e = _export(name)
    row = _as_float(inputs, "inputs")
    symbols = ", ".join(s.symbol for s in e.inputs)
    if row.ndim > 1:
        raise ValueError(f"inputs: domain_warnings checks one row of {e.n_inputs} inputs "
                         f"({symbols}), got shape {row.shape}; call() warns for many rows")
    row = row.reshape(-1)
    if row.size != e.n_inputs:
        raise ValueError(f"inputs: {e.name} takes {e.n_inputs} inputs ({symbols}), got {row.size}")
    return list(_ext_tuq.domain_warnings(e.name, [float(v) for v in row], int(_as_active(active))))
