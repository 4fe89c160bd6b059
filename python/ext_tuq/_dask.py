"""call() over the blocks of a Dask array or the partitions of a Dask
DataFrame: the row blocks go to Dask's workers, each block one call() there.
Dask is imported by its user, never here."""
import functools

import numpy as np

from . import _frames
from ._core import _export, call


def dask_call(name, rows, *, check=True, threads=1):
    """
    Call the export `name` on the row blocks of a Dask collection.

    Each block (a dask.array block of whole rows, a dask.dataframe
    partition) is one ext_tuq.call on the worker that holds it, so the
    result has the bits of one call() over all rows. Nothing is computed
    until the result is.

    Parameters
    ----------
    name : str
        The export's name; not one that draws (their draws would depend on
        which worker runs which block: ext_tuq.Generator draws reproducibly).
    rows : dask.array.Array or dask.dataframe.DataFrame
        An array of shape (..., n_in), its last axis in one chunk (it is
        rechunked so), or a frame of one row per call, as call() takes it.
    check : bool, default True
        Emit a DomainWarning on the workers for rows outside the range.
    threads : int, default 1
        The threads of each block's call; Dask's workers and their threads
        already share the cores.

    Returns
    -------
    dask.array.Array or dask.dataframe.DataFrame
        The outputs, float64 of shape (..., n_out), or a frame of the output
        columns over the partitions' index.

    See Also
    --------
    call : The same on arrays in memory.

    Examples
    --------
    >>> import dask.array as da
    >>> rows = da.from_array(np.tile([172.0, 12, 50], (10, 1)), chunks=(4, 3))
    >>> ext_tuq.dask_call("SOLAR_RADIATION", rows).compute()[-1, 4]
    16.15036401789825
    """
    e = _export(name)
    if e.draws:
        raise ValueError(f"name: {e.name} draws from the generator of whichever worker runs "
                         "a block, so its draws are not reproducible; use ext_tuq.Generator")
    run = functools.partial(call, e.name, check=check, threads=threads)
    if hasattr(rows, "map_partitions"):
        meta = _frames.pandas().DataFrame(
            {c: np.empty(0) for c in _frames.output_columns(e)},
            index=rows._meta.index)
        return rows.map_partitions(run, meta=meta)
    if rows.ndim == 0 or rows.shape[-1] != e.n_inputs:
        raise ValueError(f"rows: {e.name} takes {e.n_inputs} inputs per row: the last "
                         f"dimension must be {e.n_inputs}, got shape {rows.shape}")
    rows = rows.rechunk({rows.ndim - 1: -1})
    return rows.map_blocks(run, dtype=np.float64,
                           chunks=rows.chunks[:-1] + ((e.n_outputs,),))
