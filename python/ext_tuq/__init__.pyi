"""Type stubs of ext_tuq, made by ext_tuq._stubs from the metadata table."""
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

class RadiatorOutputResult(NamedTuple, Generic[_T]):
    dT: _T
    Phi: _T
    Phi_plus: _T

@overload
def radiator_output(Tw: float, Tr: float, Phi_n: float, dT_n: float, n: float, *, active: int = ..., check: bool = ..., threads: Optional[int] = ...) -> RadiatorOutputResult[float]: ...  # type: ignore[misc]
@overload
def radiator_output(Tw: ArrayLike, Tr: ArrayLike, Phi_n: ArrayLike, dT_n: ArrayLike, n: ArrayLike, *, active: ArrayLike = ..., check: bool = ..., threads: Optional[int] = ...) -> RadiatorOutputResult[_F]: ...
@overload
def radiator_output(Tw: Any, Tr: Any, Phi_n: Any, dT_n: Any, n: Any, *, active: Any = ..., check: bool = ..., threads: Optional[int] = ...) -> Any: ...

class WindowTransmissionResult(NamedTuple, Generic[_T]):
    Q0: _T
    Q1: _T
    Q2: _T
    Q3: _T
    Qsum: _T

@overload
def window_transmission(I0: float, I1: float, I2: float, I3: float, A0: float, A1: float, A2: float, A3: float, tau: float, *, active: int = ..., check: bool = ..., threads: Optional[int] = ...) -> WindowTransmissionResult[float]: ...  # type: ignore[misc]
@overload
def window_transmission(I0: ArrayLike, I1: ArrayLike, I2: ArrayLike, I3: ArrayLike, A0: ArrayLike, A1: ArrayLike, A2: ArrayLike, A3: ArrayLike, tau: ArrayLike, *, active: ArrayLike = ..., check: bool = ..., threads: Optional[int] = ...) -> WindowTransmissionResult[_F]: ...
@overload
def window_transmission(I0: Any, I1: Any, I2: Any, I3: Any, A0: Any, A1: Any, A2: Any, A3: Any, tau: Any, *, active: Any = ..., check: bool = ..., threads: Optional[int] = ...) -> Any: ...

class BoreholeResult(NamedTuple, Generic[_T]):
    q1: _T
    q2: _T
    R11: _T
    R12: _T

@overload
def borehole(Tb: float, T1: float, T2: float, lambda_p: float, lambda_f: float, lambda_g: float, Di: float, Dp: float, Db: float, E: float, h: float, *, check: bool = ..., threads: Optional[int] = ...) -> BoreholeResult[float]: ...  # type: ignore[misc]
@overload
def borehole(Tb: ArrayLike, T1: ArrayLike, T2: ArrayLike, lambda_p: ArrayLike, lambda_f: ArrayLike, lambda_g: ArrayLike, Di: ArrayLike, Dp: ArrayLike, Db: ArrayLike, E: ArrayLike, h: ArrayLike, *, check: bool = ..., threads: Optional[int] = ...) -> BoreholeResult[_F]: ...
@overload
def borehole(Tb: Any, T1: Any, T2: Any, lambda_p: Any, lambda_f: Any, lambda_g: Any, Di: Any, Dp: Any, Db: Any, E: Any, h: Any, *, check: bool = ..., threads: Optional[int] = ...) -> Any: ...

class TwinPipeLossResult(NamedTuple, Generic[_T]):
    q1: _T
    q2: _T
    Sg: _T
    Sp: _T
    Sc: _T

@overload
def twin_pipe_loss(size: float, series: float, T1: float, T2: float, Tg: float, *, check: bool = ..., threads: Optional[int] = ...) -> TwinPipeLossResult[float]: ...  # type: ignore[misc]
@overload
def twin_pipe_loss(size: ArrayLike, series: ArrayLike, T1: ArrayLike, T2: ArrayLike, Tg: ArrayLike, *, check: bool = ..., threads: Optional[int] = ...) -> TwinPipeLossResult[_F]: ...
@overload
def twin_pipe_loss(size: Any, series: Any, T1: Any, T2: Any, Tg: Any, *, check: bool = ..., threads: Optional[int] = ...) -> Any: ...

class PipePairLossResult(NamedTuple, Generic[_T]):
    q1: _T
    q2: _T

@overload
def pipe_pair_loss(size: float, series: float, T1: float, T2: float, Tg: float, *, check: bool = ..., threads: Optional[int] = ...) -> PipePairLossResult[float]: ...  # type: ignore[misc]
@overload
def pipe_pair_loss(size: ArrayLike, series: ArrayLike, T1: ArrayLike, T2: ArrayLike, Tg: ArrayLike, *, check: bool = ..., threads: Optional[int] = ...) -> PipePairLossResult[_F]: ...
@overload
def pipe_pair_loss(size: Any, series: Any, T1: Any, T2: Any, Tg: Any, *, check: bool = ..., threads: Optional[int] = ...) -> Any: ...

class SolarRadiationResult(NamedTuple, Generic[_T]):
    G0: _T
    E0: _T
    delta: _T
    H0: _T
    N: _T

@overload
def solar_radiation(n: Optional[float] = ..., hour: Optional[float] = ..., lat: Optional[float] = ..., *, times: None = ..., active: int = ..., check: bool = ..., threads: Optional[int] = ...) -> SolarRadiationResult[float]: ...  # type: ignore[misc]
@overload
def solar_radiation(n: Optional[ArrayLike] = ..., hour: Optional[ArrayLike] = ..., lat: Optional[ArrayLike] = ..., *, times: Any = ..., active: ArrayLike = ..., check: bool = ..., threads: Optional[int] = ...) -> SolarRadiationResult[_F]: ...
@overload
def solar_radiation(n: Optional[Any] = ..., hour: Optional[Any] = ..., lat: Optional[Any] = ..., *, times: Any = ..., active: Any = ..., check: bool = ..., threads: Optional[int] = ...) -> Any: ...

class RoomDistributionResult(NamedTuple, Generic[_T]):
    qw0: _T
    qw1: _T
    qw2: _T
    qw3: _T
    qf: _T

@overload
def room_distribution(Q0: float, Q1: float, Q2: float, Q3: float, Aw0: float, Aw1: float, Aw2: float, Aw3: float, Af: float, f: float, *, active: int = ..., check: bool = ..., threads: Optional[int] = ...) -> RoomDistributionResult[float]: ...  # type: ignore[misc]
@overload
def room_distribution(Q0: ArrayLike, Q1: ArrayLike, Q2: ArrayLike, Q3: ArrayLike, Aw0: ArrayLike, Aw1: ArrayLike, Aw2: ArrayLike, Aw3: ArrayLike, Af: ArrayLike, f: ArrayLike, *, active: ArrayLike = ..., check: bool = ..., threads: Optional[int] = ...) -> RoomDistributionResult[_F]: ...
@overload
def room_distribution(Q0: Any, Q1: Any, Q2: Any, Q3: Any, Aw0: Any, Aw1: Any, Aw2: Any, Aw3: Any, Af: Any, f: Any, *, active: Any = ..., check: bool = ..., threads: Optional[int] = ...) -> Any: ...

class WaterDrawsResult(NamedTuple, Generic[_T]):
    N: _T
    c1: _T
    c2: _T

@overload
def water_draws(N: float, p1: float, p2: float, *, check: bool = ..., threads: Optional[int] = ...) -> WaterDrawsResult[float]: ...  # type: ignore[misc]
@overload
def water_draws(N: ArrayLike, p1: ArrayLike, p2: ArrayLike, *, check: bool = ..., threads: Optional[int] = ...) -> WaterDrawsResult[_F]: ...
@overload
def water_draws(N: Any, p1: Any, p2: Any, *, check: bool = ..., threads: Optional[int] = ...) -> Any: ...

class WaterDrawsReducedResult(NamedTuple, Generic[_T]):
    N: _T
    c1: _T
    c2: _T

@overload
def water_draws_reduced(N: float, p1: float, p2: float, k1: float, k2: float, *, check: bool = ..., threads: Optional[int] = ...) -> WaterDrawsReducedResult[float]: ...  # type: ignore[misc]
@overload
def water_draws_reduced(N: ArrayLike, p1: ArrayLike, p2: ArrayLike, k1: ArrayLike, k2: ArrayLike, *, check: bool = ..., threads: Optional[int] = ...) -> WaterDrawsReducedResult[_F]: ...
@overload
def water_draws_reduced(N: Any, p1: Any, p2: Any, k1: Any, k2: Any, *, check: bool = ..., threads: Optional[int] = ...) -> Any: ...


class Generator:
    def __init__(self, state: int = ...) -> None: ...
    @property
    def state(self) -> int: ...
    @state.setter
    def state(self, value: int) -> None: ...
    def uniform(self, n: int) -> _F: ...
    @overload
    def water_draws(self, N: float, p1: float, p2: float) -> WaterDrawsResult[float]: ...  # type: ignore[misc]
    @overload
    def water_draws(self, N: ArrayLike, p1: ArrayLike, p2: ArrayLike) -> WaterDrawsResult[_F]: ...
    @overload
    def water_draws(self, N: Any, p1: Any, p2: Any) -> Any: ...
    @overload
    def water_draws_reduced(self, N: float, p1: float, p2: float, k1: float, k2: float) -> WaterDrawsReducedResult[float]: ...  # type: ignore[misc]
    @overload
    def water_draws_reduced(self, N: ArrayLike, p1: ArrayLike, p2: ArrayLike, k1: ArrayLike, k2: ArrayLike) -> WaterDrawsReducedResult[_F]: ...
    @overload
    def water_draws_reduced(self, N: Any, p1: Any, p2: Any, k1: Any, k2: Any) -> Any: ...
