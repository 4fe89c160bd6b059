"""The raw layer: exports, call(), the conversions and the domain warnings."""
import math
import numbers
import os
import sys
import types
import warnings
from typing import NamedTuple, Tuple

import numpy as np

from . import _ext_tuq

_LIBRARY_FILE = "ext_tuq.dll" if sys.platform == "win32" else "libext_tuq.so"

#: The shared library the package calls: the one installed beside it.
library_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), _LIBRARY_FILE)
_ext_tuq.load(library_path)


class DomainWarning(UserWarning):
    """Inputs outside the range in which the export's result means anything.

    The result is still the library's (often NaN); the message says why."""


class Limits(NamedTuple):
    """The checked bounds of an input's range (infinite: no bound)."""
    lo: float
    hi: float
    lo_open: bool   # lo itself is outside
    hi_open: bool
    count: bool     # compared after the library's 32-bit selector conversion


class Slot(NamedTuple):
    """One position of an export's input or output vector."""
    symbol: str
    meaning: str
    unit: str
    range: str      # as text, "" where none is stated
    limits: Limits  # inputs: the bounds of `range` the domain checks use
    caveat: str     # outputs: what the value is not, "" if nothing


class Export(NamedTuple):
    """What one export reads and writes (from the library's metadata table)."""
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


def _export(name):
    if not isinstance(name, str):
        raise TypeError(f"name: expected the name of an export (a str), got {type(name).__name__}")
    e = exports.get(name)
    if e is None:
        near = _ext_tuq.closest_export(name)
        raise ValueError(f"name: no export {name!r}; " + (f"did you mean {near!r}?" if near else
                         "ext_tuq.exports lists them"))
    return e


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
        return a if a.flags.aligned else a.copy()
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


def _run(e, in_columns, out_columns, active_column, echo, check, label, shape):
    """One call of e per row: inputs from n_in float64 columns, outputs to
    n_out; the echo words to `echo` unless it is None."""
    n, first, messages = _ext_tuq.run(e.ordinal, in_columns, out_columns,
                                      active_column, echo, check)
    if n:
        _warn(label, n, math.prod(shape), first, messages, shape)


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


def call(name, inputs, active=1, *, return_echo=False, check=True, out=None):
    """Call the export `name` once per row of `inputs`.

    inputs: array-like of shape (..., n_in), n_in the export's number of
    inputs (0 for EXT_TUQ1 and RANDOM_UNIFORM: shape (rows, 0)).
    active: the active word, a 32-bit integer or an array of them that
    broadcasts to the rows' shape (...); read only by the active exports.
    return_echo: also return the echo words, an int32 array of shape (...)
    (active exports only).
    check: emit a DomainWarning for rows outside the meaningful range.
    out: a C-contiguous, writable float64 array of shape (..., n_out) to
    write the outputs into, sharing no memory with the inputs; it is also
    the result. Reusing one saves the cost of fresh memory on every call.

    Returns a float64 array of shape (..., n_out): row i holds the outputs of
    the i-th call, made in row order. Outputs that an inactive call leaves
    unwritten (SOLAR_RADIATION's 1 to 4) are NaN.
    """
    e = _export(name)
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
        result = out.reshape(rows, e.n_outputs)
    echo = np.empty(rows, dtype=np.int32) if return_echo else None
    _run(e, [a[:, k] for k in range(e.n_inputs)], [result[:, k] for k in range(e.n_outputs)],
         act, echo, check, e.name, shape)
    result = out if out is not None else result.reshape(shape + (e.n_outputs,))
    if return_echo:
        return result, echo.reshape(shape)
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
    """The domain warnings of one call, as strings: inputs is one row of the
    export's inputs (for many rows, call() and the named functions warn)."""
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
