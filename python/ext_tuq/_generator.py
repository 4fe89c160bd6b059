"""Generator: draws from a state of one's own, with the library's own code."""
import math
import operator
import re

import numpy as np

from . import _ext_tuq, _frames
from ._core import exports
from . import _named
from ._named import (_NAMES, _column, _count, _entry, _indent, _prepare, _wrap, water_draws,
                     water_draws_reduced)

#: The state the library's shared generator starts from when it is loaded.
SEED = _ext_tuq.SEED
_LAST_STATE = 2**31 - 2
_EXPORTS = {"water_draws": exports["WATER"], "water_draws_reduced": exports["WATER2"]}


class Generator:
    """
    A generator of the library's sequence from a state of one's own.

    The draws are those the exports make from the same state (``uniform``
    those of the active ``EXT_TUQ1``, ``water_draws`` of ``WATER``,
    ``water_draws_reduced`` of ``WATER2``), made by the library's own code in
    the extension, on this object's state alone: the library's shared
    generator (that of ``ext_tuq.uniform`` and the exports) is not touched,
    and two generators from one state give one sequence. ``state`` is the
    state now: a generator made from it goes on where this one is. A
    generator pickles and copies with its state. Calls from several threads
    on one generator are made one at a time.

    Parameters
    ----------
    state : int, default SEED
        The state to draw from, 1 to 2147483646; the default is the seed,
        the state of the library's generator when the library is loaded.

    Examples
    --------
    >>> g = ext_tuq.Generator()
    >>> g.uniform(3)                  # the first draws of a fresh process
    array([0.05380315, 0.13206085, 0.70927273])
    >>> again = ext_tuq.Generator(g.state)
    >>> bool(g.uniform(2)[1] == again.uniform(2)[1])
    True
    """

    def __init__(self, state=SEED):
        self._g = _ext_tuq.Generator(_state(state))

    @property
    def state(self):
        """
        The state now: the next draw is the one after it (int).

        Examples
        --------
        >>> ext_tuq.Generator(1).state
        1
        """
        return self._g.state

    @state.setter
    def state(self, value):
        self._g.state = _state(value)

    def __repr__(self):
        return f"ext_tuq.Generator({self.state})"

    def __eq__(self, other):
        return isinstance(other, Generator) and other.state == self.state

    __hash__ = None

    def __getstate__(self):
        return {"state": self.state}

    def __setstate__(self, d):
        self._g = _ext_tuq.Generator(_state(d["state"]))

    def uniform(self, n):
        """
        Draw n numbers, 0 < u < 1: those of n active EXT_TUQ1 calls.

        Parameters
        ----------
        n : int
            The number of draws, n >= 0.

        Returns
        -------
        numpy.ndarray
            The n float64 numbers, strictly between 0 and 1.

        Examples
        --------
        >>> ext_tuq.Generator(1).uniform(2)
        array([2.24779360e-05, 8.50324491e-02])
        """
        out = np.empty(_count(n, "uniform"))
        self._g.uniform(out)
        return out

    def water_draws(self, N, p1, p2):
        return self._water("water_draws", [("N", N), ("p1", p1), ("p2", p2)])

    def water_draws_reduced(self, N, p1, p2, k1, k2):
        return self._water("water_draws_reduced",
                           [("N", N), ("p1", p1), ("p2", p2), ("k1", k1), ("k2", k2)])

    def _water(self, pyname, named):
        named, shape, index = _prepare(named)
        rows = math.prod(shape)
        columns = [np.ascontiguousarray(_column(a, shape)) for _, a in named]
        out = [np.empty(rows) for _ in range(3)]
        (self._g.water if pyname == "water_draws" else self._g.water2)(*columns, *out)
        f = water_draws if pyname == "water_draws" else water_draws_reduced
        if index is not None:
            return _frames.frame(index, _frames.output_columns(_EXPORTS[pyname]), out)
        if shape == ():
            return f.Result(*(float(o[0]) for o in out))
        return f.Result(*(o.reshape(shape) for o in out))


def _method_doc(pyname, example, shows):
    """The docstring of Generator.<pyname>: its inputs from the metadata table."""
    e = _EXPORTS[pyname]
    skip = next(s for p, _, s in _NAMES if p == pyname)
    lines = ["", f"Draw the counts of {pyname} ({e.name} calls) from this state.", "",
             _wrap(f"As ext_tuq.{pyname} (broadcasting, pandas, the result type): one "
                   f"{e.name} call per element of the broadcast inputs in C order, with no "
                   "domain checks (ext_tuq.domain_warnings checks a row).", ""), "",
             "Parameters", "----------"]
    for k, slot in enumerate(e.inputs):
        if k not in skip:
            lines += [f"{slot.symbol} : array_like", _wrap(_entry(slot), "    ")]
    result = getattr(_named, pyname).Result.__name__
    lines += ["", "Returns", "-------", f"{result} or pandas.DataFrame",
              f"    The outputs of {e.name}, as ext_tuq.{pyname} gives them.", "",
              "Examples", "--------", f">>> {example}", shows]
    return re.sub(r"\n +(?=\n)", "\n", _indent(lines).replace("\n", "\n    "))


Generator.water_draws.__doc__ = _method_doc(
    "water_draws", "ext_tuq.Generator().water_draws(N=10, p1=0.3, p2=0.6)",
    "WaterDrawsResult(N=10.0, c1=4.0, c2=5.0)")
Generator.water_draws_reduced.__doc__ = _method_doc(
    "water_draws_reduced",
    "ext_tuq.Generator().water_draws_reduced(N=100, p1=0.3, p2=0.6, k1=10, k2=-5).N", "100.0")


def _state(value):
    if isinstance(value, bool):
        raise TypeError("state: an integer expected, got bool")
    try:
        v = operator.index(value)
    except TypeError:
        raise TypeError(f"state: an integer expected, got {type(value).__name__}") from None
    if not 1 <= v <= _LAST_STATE:
        raise ValueError(f"state: a state of the generator is an integer from 1 to "
                         f"{_LAST_STATE}, got {v}")
    return v

