"""call() on Dask's row blocks: the recipe of docs/python.md on a local
cluster of two worker processes gives the bits of one call()."""
import numpy as np
import pytest

import ext_tuq
from conftest import assert_bits_equal

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")
# Debian 12's tornado under distributed's event loop
pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  dashboard_address=None, silence_logs=40) as cluster, \
            distributed.Client(cluster) as c:
        yield c


def rows_of(name, n, seed=5):
    rng = np.random.default_rng(seed)
    e = ext_tuq.exports[name]
    a = rng.uniform(0.2, 1, (n, e.n_inputs)) * 60
    if name == "BOREHOLE":
        a[:, 6:10] = [0.026, 0.032, 0.11, 0.05]
    if name == "SOLAR_RADIATION":
        a[:, 2] -= 30
    return a


@pytest.mark.parametrize("name", ["SOLAR_RADIATION", "BOREHOLE", "MPUK_"])
def test_array_blocks_on_two_worker_processes(client, name):
    a = rows_of(name, 100_003)
    want = ext_tuq.call(name, a, check=False)
    got = ext_tuq.dask_call(name, da.from_array(a, chunks=(30_000, 2)), check=False)
    assert got.chunks[-1] == (ext_tuq.exports[name].n_outputs,)
    assert_bits_equal(got.compute(), want, name)
    # the plain recipe: map_blocks of call() over blocks of whole rows
    blocks = da.from_array(a, chunks=(25_000, -1))
    recipe = blocks.map_blocks(lambda b: ext_tuq.call(name, b, check=False), dtype=float,
                               chunks=(blocks.chunks[0], (want.shape[1],)))
    assert_bits_equal(recipe.compute(), want, name)
    workers = client.run(lambda: __import__("os").getpid())
    assert len(set(workers.values())) == 2


def test_dataframe_partitions(client):
    pd = pytest.importorskip("pandas")
    dd = pytest.importorskip("dask.dataframe")
    a = rows_of("SOLAR_RADIATION", 20_001)
    frame = pd.DataFrame(a, columns=["n", "hour", "lat"], index=np.arange(20_001) * 3)
    got = ext_tuq.dask_call("SOLAR_RADIATION", dd.from_pandas(frame, npartitions=7),
                            check=False).compute()
    want = ext_tuq.call("SOLAR_RADIATION", frame, check=False)
    assert got.index.equals(want.index) and list(got.columns) == list(want.columns)
    assert_bits_equal(got.to_numpy(), want.to_numpy())


def test_drawing_exports_are_refused():
    with pytest.raises(ValueError, match=r"^name: WATER draws .* use ext_tuq.Generator$"):
        ext_tuq.dask_call("WATER", da.zeros((4, 4)))
