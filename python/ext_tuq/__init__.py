"""ext_tuq: the building-services physics of the ext_tuq library, from numpy.

Two layers over the library's exports, whose code the package contains (the
shipped library file, whose bits the tests check it gives, is ``library_path``):

- the raw layer, ``call(name, inputs, active=1)``: rows of an array-like of
  shape ``(..., n_in)`` in, a float64 array of shape ``(..., n_out)`` out,
  one call of the export per row in row order; ``exports`` describes every
  export (inputs and outputs with symbol, meaning, unit and range);
- the named layer: one function per export with keyword arguments named by
  the symbols, broadcasting its inputs, returning a named tuple of arrays
  (``pipe_pair_loss``, ``twin_pipe_loss``, ``borehole``, ``solar_radiation``,
  ``window_transmission``, ``room_distribution``, ``radiator_output``,
  ``uniform``, ``runtime_uniform``, ``water_draws``, ``water_draws_reduced``).

Inputs outside the meaningful range give the library's result and an
``ext_tuq.DomainWarning`` (filter it with the ``warnings`` module).

pandas in, pandas out: Series (or a DataFrame for ``call``) give a DataFrame
over their index, the indexes aligned or refused, never combined by
position; ``solar_radiation(times=..., lat=...)`` takes timestamps. Both
layers take ``threads=`` to run the rows of one call on several cores.
"""
from ._core import (ROWS_PER_THREAD, DomainWarning, Export, Limits, Slot, call,
                    domain_warnings, exports, library_path)
from ._named import (BoreholeResult, PipePairLossResult, RadiatorOutputResult,
                     RoomDistributionResult, SolarRadiationResult, TwinPipeLossResult,
                     WaterDrawsReducedResult, WaterDrawsResult, WindowTransmissionResult,
                     borehole, pipe_pair_loss, radiator_output, room_distribution,
                     runtime_uniform, solar_radiation, twin_pipe_loss, uniform,
                     water_draws, water_draws_reduced, window_transmission,
                     NAMED_FUNCTIONS)
from ._dask import dask_call
from ._generator import SEED, Generator
from ._ext_tuq import __version__

__all__ = [
    "DomainWarning", "Export", "Limits", "Slot", "call", "domain_warnings", "exports",
    "library_path", "__version__", "NAMED_FUNCTIONS", "ROWS_PER_THREAD",
    "Generator", "SEED", "dask_call",
    "borehole", "pipe_pair_loss", "radiator_output", "room_distribution",
    "runtime_uniform", "solar_radiation", "twin_pipe_loss", "uniform",
    "water_draws", "water_draws_reduced", "window_transmission",
    "BoreholeResult", "PipePairLossResult", "RadiatorOutputResult", "RoomDistributionResult",
    "SolarRadiationResult", "TwinPipeLossResult", "WaterDrawsReducedResult",
    "WaterDrawsResult", "WindowTransmissionResult",
]
