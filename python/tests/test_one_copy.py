"""The package holds the library's code compiled in: a process that uses
every export has no second copy of the library loaded, and the compiled-in
code gives the shipped library's bits (the ctypes reference of conftest, the
file beside the package, is that second copy, loaded by the tests only)."""
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import ext_tuq
from conftest import assert_bits_equal


@pytest.mark.skipif(not os.path.exists("/proc/self/maps"), reason="needs /proc/self/maps")
def test_every_export_runs_without_loading_the_library_file():
    body = textwrap.dedent("""
        import os, numpy as np, ext_tuq
        for name, e in ext_tuq.exports.items():
            ext_tuq.call(name, np.ones((5, e.n_inputs)))
        lib = os.path.realpath(ext_tuq.library_path)
        maps = open("/proc/self/maps").read()
        print(os.path.basename(lib) in maps, lib in maps)
        """)
    proc = subprocess.run([sys.executable, "-c", body], capture_output=True, text=True,
                          timeout=120, cwd=os.path.dirname(__file__))
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.split() == ["False", "False"]


def test_columns_of_a_wider_array_keep_their_stride(ref):
    """Columns that are a slice of a wider C-ordered array (step 6, not 3):
    every row is the export's on that row."""
    d = np.zeros((6, 6))
    d[:, 0] = [1, 100, 172, 200, 355, 366]
    d[:, 1] = [0, 6, 12, 13.5, 18, 23]
    d[:, 2] = [0, 45, -30, 60, 89, -67.697724692878651]
    got = ext_tuq.solar_radiation(*d[:, :3].T)
    want = np.stack([ref("SOLAR_RADIATION", row)[0] for row in d[:, :3]])
    assert_bits_equal(np.stack(got, -1), want, "solar_radiation of d[:, :3]")
    raw = ext_tuq.call("SOLAR_RADIATION", d[:, :3])
    assert_bits_equal(raw, want, "call of d[:, :3]")
