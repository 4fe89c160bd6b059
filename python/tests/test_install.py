"""The build says what it needs: an interpreter without the build's
packages fails at once, in one line naming each missing Debian package and
the commands that install and build with Debian's interpreter."""
import pathlib
import subprocess
import sys

SETUP = pathlib.Path(__file__).resolve().parents[1] / "setup.py"


def test_missing_build_packages_named_in_one_line():
    # -S: no site directories, so none of the build's packages is importable
    proc = subprocess.run([sys.executable, "-S", str(SETUP), "bdist_wheel"],
                          capture_output=True, text=True, timeout=60)
    assert proc.returncode == 1 and proc.stdout == ""
    lines = proc.stderr.strip().splitlines()
    assert len(lines) == 1, proc.stderr
    line = lines[0]
    assert line.startswith("error: /") and (
        " lacks python3-setuptools, python3-wheel, python3-pybind11 pybind11-dev, "
        "python3-numpy to build ext_tuq; " in line)
    assert ("sudo apt-get install python3-setuptools python3-wheel python3-pybind11 "
            "pybind11-dev python3-numpy") in line
    assert "/usr/bin/python3 -m venv --system-site-packages .venv" in line
