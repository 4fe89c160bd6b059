"""The drawing exports, each case in a fresh process (the generator starts
from its seed at load): the package's draws against the same calls made one
at a time through ctypes on the shipped library file, whose generator is
that file's own."""
import json
import subprocess
import sys
import textwrap

import pytest

PRELUDE = textwrap.dedent("""
    import json, sys, threading
    import numpy as np
    import ext_tuq
    from conftest import ref_call
    def show(x):
        print(json.dumps([float(v).hex() for v in np.ravel(x)]))
    """)


def run(body):
    """Runs body after PRELUDE in a fresh interpreter; one list per show()."""
    proc = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(body)],
                          capture_output=True, text=True, timeout=120,
                          cwd=__import__("os").path.dirname(__file__))
    assert proc.returncode == 0, proc.stderr
    return [json.loads(line) for line in proc.stdout.splitlines()]


WATER_ROWS = "[(10, 0, 0.3, 0.6), (0, 0, 0.5, 0.5), (1000, 7, 0.01, 0.99), (-3, 0, 0.5, 0.5)]"
WATER2_ROWS = "[(100, 0.3, 0.6, 10, -5), (50, 0.5, 0.5, 60, 0), (7, 1, 0, 0, 0)]"

# Each case: the package's calls, then the same draws as single ctypes calls.
CASES = {
    "uniform(5) is five active EXT_TUQ1 calls, from the seed": (
        "show(ext_tuq.uniform(5))",
        "show([ref_call('EXT_TUQ1', ())[0][0] for _ in range(5)])"),
    "call('EXT_TUQ1') rows: inactive rows leave the generator alone": (
        "out = ext_tuq.call('EXT_TUQ1', np.empty((6, 0)), active=[1, 0, 1, 0, 0, 1])\n"
        "show(out[[0, 2, 5], 0]); show(out[[1, 3, 4], 0] >= 1)",
        "show([ref_call('EXT_TUQ1', ())[0][0] for _ in range(3)]); show([True] * 3)"),
    "water draws continue the sequence of uniform": (
        f"show(ext_tuq.uniform(3)); r = ext_tuq.water_draws(*np.array({WATER_ROWS}).T[[0, 2, 3]])\n"
        "show(np.stack(r, -1)); show(ext_tuq.uniform(2))",
        f"show([ref_call('EXT_TUQ1', ())[0][0] for _ in range(3)])\n"
        f"show([ref_call('WATER', row)[0] for row in {WATER_ROWS}])\n"
        "show([ref_call('EXT_TUQ1', ())[0][0] for _ in range(2)])"),
    "reduced water draws, raw and named, continue one sequence": (
        f"show(ext_tuq.call('WATER2', {WATER2_ROWS}))\n"
        f"show(np.stack(ext_tuq.water_draws_reduced(*np.array({WATER2_ROWS}).T), -1))",
        f"show([ref_call('WATER2', row)[0] for row in {WATER2_ROWS}])\n"
        f"show([ref_call('WATER2', row)[0] for row in {WATER2_ROWS}])"),
    "the package's generator is its own, apart from a library loaded by ctypes": (
        "a = ext_tuq.uniform(2); b = ref_call('EXT_TUQ1', ())[0][0]; c = ext_tuq.uniform(2)\n"
        "show(list(a) + list(c)); show([b])",
        "x = [ref_call('EXT_TUQ1', ())[0][0] for _ in range(4)]; show(x); show(x[:1])"),
    "runtime_uniform(5) is five active RANDOM_UNIFORM calls": (
        "show(ext_tuq.runtime_uniform(5))",
        "show([ref_call('RANDOM_UNIFORM', ())[0][0] for _ in range(5)])"),
}


@pytest.mark.parametrize("case", CASES)
def test_draws_equal_the_single_calls(case):
    package, reference = CASES[case]
    assert run(package) == run(reference)


def test_first_draw_after_load():
    assert run("show(ext_tuq.uniform(1))") == [[(0.05380315429242475).hex()]]


def test_threads_draw_consecutive_blocks_of_one_sequence():
    """Eight threads drawing at once: every call's draws are consecutive
    numbers of the sequence, and together they are its first 8 * 20000."""
    got = run("""
        blocks = [None] * 8
        def work(i):
            blocks[i] = ext_tuq.uniform(20000)
        ts = [threading.Thread(target=work, args=(i,)) for i in range(8)]
        [t.start() for t in ts]; [t.join() for t in ts]
        for b in blocks: show(b)
        """)
    sequence = run("show(ext_tuq.uniform(8 * 20000))")[0]
    starts = sorted(sequence.index(block[0]) for block in got)
    assert starts == [20000 * k for k in range(8)]
    for block in got:
        k = sequence.index(block[0])
        assert block == sequence[k:k + 20000]


# ext_tuq.Generator: the exports' sequence from a state of one's own.
GEN_CASES = {
    "from the seed: the exports' first draws": (
        "show(ext_tuq.Generator().uniform(5))",
        "show([ref_call('EXT_TUQ1', ())[0][0] for _ in range(5)])"),
    "from a state deep in the sequence: uniform, water and reduced water draws": (
        "g = ext_tuq.Generator(); g.uniform(1000); g = ext_tuq.Generator(g.state)\n"
        f"r = g.water_draws(*np.array({WATER_ROWS}).T[[0, 2, 3]]); show(np.stack(r, -1))\n"
        f"r = g.water_draws_reduced(*np.array({WATER2_ROWS}).T); show(np.stack(r, -1))\n"
        "show(g.uniform(3))",
        "[ref_call('EXT_TUQ1', ()) for _ in range(1000)]\n"
        f"show([ref_call('WATER', row)[0] for row in {WATER_ROWS}])\n"
        f"show([ref_call('WATER2', row)[0] for row in {WATER2_ROWS}])\n"
        "show([ref_call('EXT_TUQ1', ())[0][0] for _ in range(3)])"),
}


@pytest.mark.parametrize("case", GEN_CASES)
def test_generator_gives_the_exports_sequence(case):
    package, reference = GEN_CASES[case]
    assert run(package) == run(reference)


def test_generator_leaves_the_shared_generator_alone():
    got = run("g = ext_tuq.Generator(); g.uniform(500); g.water_draws(100, 0.5, 0.5)\n"
              "show(ext_tuq.uniform(1))")
    assert got == [[(0.05380315429242475).hex()]]


def test_generator_state_pickle_and_copies():
    import pickle
    import numpy as np
    import ext_tuq
    g = ext_tuq.Generator(42)
    assert g.state == 42 and repr(g) == "ext_tuq.Generator(42)"
    a = g.uniform(3)
    twin = pickle.loads(pickle.dumps(g))
    assert twin == g and twin is not g
    assert np.array_equal(twin.uniform(4), g.uniform(4))
    g.state = 42
    assert np.array_equal(g.uniform(3), a)
    r = ext_tuq.Generator(7).water_draws(N=[[10], [20]], p1=[0.2, 0.8], p2=0.5)
    assert type(r) is ext_tuq.WaterDrawsResult and r.c1.shape == (2, 2)
    assert np.array_equal(r.N, [[10, 10], [20, 20]])
    assert type(ext_tuq.Generator(7).water_draws(10, 0.2, 0.5).c1) is float


@pytest.mark.parametrize("state, exc, pattern", [
    (0, ValueError, r"^state: a state of the generator is an integer from 1 to 2147483646, got 0$"),
    (2**31 - 1, ValueError, r"got 2147483647$"),
    (2**70, ValueError, r"got 1180591620717411303424$"),
    (1.5, TypeError, r"^state: an integer expected, got float$"),
    (True, TypeError, r"^state: an integer expected, got bool$"),
])
def test_generator_state_errors(state, exc, pattern):
    import ext_tuq
    with pytest.raises(exc, match=pattern):
        ext_tuq.Generator(state)
    g = ext_tuq.Generator()
    with pytest.raises(exc, match=pattern):
        g.state = state
