"""The package's type stubs (ext_tuq/__init__.pyi), made from the metadata
table, so that the named functions' parameters and result fields are the
symbols of the library's own table. Prints them:

    python -m ext_tuq._stubs > python/ext_tuq/__init__.pyi

(a test compares the installed stub with this output).

The named functions are typed by overloads: Python numbers give a result of
floats, array-likes one of float64 arrays; an argument of a type unknown to
the checker (pandas objects: pandas has no type information) matches every
overload, and the result is then Any (it is a DataFrame).
"""
from ._core import exports
from ._named import _NAMES

_HEAD = '''"""Type stubs of ext_tuq, made by ext_tuq._stubs from the metadata table."""
from typing import Any, Generic, Literal, Mapping, NamedTuple, Optional, Tuple, TypeVar, overload

import numpy as np
from numpy.typing import ArrayLike, NDArray

_F = NDArray[np.float64]
_T = TypeVar("_T", float, NDArray[np.float64])

__version__: str
library_path: str
SEED: int
ROWS_PER_THREAD: Mapping[str, int]
NAMED_FUNCTIONS: Mapping[str, str]


class DomainWarning(UserWarning): ...


class Limits(NamedTuple):
    lo: float
    hi: float
    lo_open: bool
    hi_open: bool
    count: bool  # type: ignore[assignment]  # a field, in place of tuple.count


class Slot(NamedTuple):
    symbol: str
    meaning: str
    unit: str
    range: str
    limits: Limits
    caveat: str


class Export(NamedTuple):
    name: str
    ordinal: int
    purpose: str
    inputs: Tuple[Slot, ...]
    outputs: Tuple[Slot, ...]
    active: bool
    when_inactive: str
    inactive_writes: Tuple[int, ...]
    notes: Tuple[str, ...]
    draws: bool
    @property
    def n_inputs(self) -> int: ...
    @property
    def n_outputs(self) -> int: ...


exports: Mapping[str, Export]


@overload
def call(name: str, inputs: ArrayLike, active: ArrayLike = ..., *,
         return_echo: Literal[False] = ..., check: bool = ...,
         out: Optional[_F] = ..., threads: Optional[int] = ...) -> _F: ...
@overload
def call(name: str, inputs: ArrayLike, active: ArrayLike = ..., *,
         return_echo: Literal[True], check: bool = ...,
         out: Optional[_F] = ..., threads: Optional[int] = ...
         ) -> Tuple[_F, NDArray[np.int32]]: ...
@overload
def call(name: str, inputs: Any, active: Any = ..., *, return_echo: bool = ...,
         check: bool = ..., out: Optional[_F] = ..., threads: Optional[int] = ...) -> Any: ...


def dask_call(name: str, rows: Any, *, check: bool = ..., threads: int = ...) -> Any: ...


def domain_warnings(name: str, inputs: ArrayLike, active: int = ...) -> list[str]: ...


def uniform(n: int) -> _F: ...


def runtime_uniform(n: int) -> _F: ...
'''


def _camel(name):
    return "".join(p.capitalize() for p in name.split("_"))


def _overloads(name, params, keywords, result, indent="", self_=False):
    """Three overloads: Python numbers, array-likes, anything else (Any)."""
    first = ["self"] if self_ else []
    out = []
    for kind, ret in (("float", f"{result}[float]"), ("ArrayLike", f"{result}[_F]"),
                      ("Any", "Any")):
        args = first + [p.replace("{}", kind) for p in params]
        if keywords:
            args += ["*"] + [k.replace("{}", "int" if kind == "float" else kind)
                             .replace("{t}", "None" if kind == "float" else "Any")
                             for k in keywords]
        ignore = "  # type: ignore[misc]" if kind == "float" else ""
        out.append(f"{indent}@overload\n{indent}def {name}({', '.join(args)}) -> {ret}: ..."
                   f"{ignore}")
    return "\n".join(out)


def text():
    """The stub file's text."""
    parts = [_HEAD]
    for pyname, name, skip in _NAMES:
        e = exports[name]
        result = _camel(pyname) + "Result"
        fields = "\n".join(f"    {s.symbol}: _T" for s in e.outputs)
        parts.append(f"\nclass {result}(NamedTuple, Generic[_T]):\n{fields}\n")
        symbols = [s.symbol for k, s in enumerate(e.inputs) if k not in skip]
        if name == "SOLAR_RADIATION":
            params = [f"{s}: Optional[{{}}] = ..." for s in symbols]
            keywords = ["times: {t} = ..."]
        else:
            params = [f"{s}: {{}}" for s in symbols]
            keywords = []
        if e.active:
            keywords.append("active: {} = ...")
        keywords += ["check: bool = ...", "threads: Optional[int] = ..."]
        parts.append("\n" + _overloads(pyname, params, keywords, result) + "\n")
    parts.append('''

class Generator:
    def __init__(self, state: int = ...) -> None: ...
    @property
    def state(self) -> int: ...
    @state.setter
    def state(self, value: int) -> None: ...
    def uniform(self, n: int) -> _F: ...
''')
    for pyname, name in (("water_draws", "WATER"), ("water_draws_reduced", "WATER2")):
        skip = dict((p, s) for p, _, s in _NAMES)[pyname]
        symbols = [s.symbol for k, s in enumerate(exports[name].inputs) if k not in skip]
        parts.append(_overloads(pyname, [f"{s}: {{}}" for s in symbols], [],
                                _camel(pyname) + "Result", "    ", self_=True) + "\n")
    return "".join(parts)


if __name__ == "__main__":
    print(text(), end="")
