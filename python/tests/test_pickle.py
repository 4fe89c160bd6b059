"""Results are classes of the package's namespace: they pickle, and cross
process pools."""
import concurrent.futures
import multiprocessing
import pickle

import numpy as np
import pytest

import ext_tuq
from conftest import assert_bits_equal

ARGS = {
    "pipe_pair_loss": (5, 3, 80, 50, 8),
    "twin_pipe_loss": (5, 3, 80, 50, 8),
    "borehole": (10, 5, 3, 0.4, 1.5, 3.0, 0.026, 0.032, 0.11, 0.05, 1000),
    "solar_radiation": (172, 12, 50),
    "window_transmission": (300, 150, 50, 200, 2, 4, 1.5, 3, 0.6),
    "room_distribution": (400, 200, 100, 300, 12, 10, 12, 10, 20, 0.5),
    "radiator_output": (45, 20, 1000, 50, 1.3),
    "water_draws": (10, 0.3, 0.6),
    "water_draws_reduced": (100, 0.3, 0.6, 10, -5),
}


@pytest.mark.parametrize("pyname", ARGS)
def test_every_result_type_round_trips(pyname):
    f = getattr(ext_tuq, pyname)
    assert getattr(ext_tuq, f.Result.__name__) is f.Result
    for args in (ARGS[pyname], [np.array([a, a]) for a in ARGS[pyname]]):
        r = f(*args)
        back = pickle.loads(pickle.dumps(r))
        assert type(back) is f.Result and back._fields == r._fields
        for a, b in zip(back, r):
            assert_bits_equal(a, b, pyname)


def test_results_from_a_process_pool():
    days = np.arange(1, 366, 73)
    with concurrent.futures.ProcessPoolExecutor(
            2, mp_context=multiprocessing.get_context("spawn")) as pool:
        got = list(pool.map(ext_tuq.solar_radiation, days, [12] * len(days), [50] * len(days)))
        pipes = pool.submit(ext_tuq.pipe_pair_loss, np.arange(17), 3, 80, 50, 8).result()
    assert all(type(r) is ext_tuq.SolarRadiationResult for r in got)
    assert_bits_equal([r.H0 for r in got], ext_tuq.solar_radiation(days, 12, 50).H0)
    assert_bits_equal(pipes.q1, ext_tuq.pipe_pair_loss(np.arange(17), 3, 80, 50, 8).q1)
