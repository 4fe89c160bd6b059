"""Build of the ext_tuq package: CMake builds the library and the extension
from the repository's sources; setuptools packs them beside the Python code.

Environment (optional): EXT_TUQ_BUILD_BASE puts setuptools' and CMake's
build directories there instead of python/build.
"""
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import sysconfig

# What the build needs, and the Debian package of each: checked before
# anything else, so that a missing one is named in one line with the command
# that installs it, whatever interpreter runs this (a pyenv or conda python
# first on PATH has none of Debian's packages).
NEEDS = (("setuptools", "python3-setuptools"), ("wheel", "python3-wheel"),
         ("pybind11", "python3-pybind11 pybind11-dev"), ("numpy", "python3-numpy"))


def missing_packages():
    missing = [deb for module, deb in NEEDS if importlib.util.find_spec(module) is None]
    include = sysconfig.get_paths().get("include") or ""
    if not os.path.exists(os.path.join(include, "Python.h")):
        missing.append("python3-dev")
    if shutil.which("cmake") is None:
        missing.append("cmake")
    return missing


if __name__ == "__main__":
    _missing = missing_packages()
    if _missing:
        sys.exit(f"error: {sys.executable} lacks {', '.join(_missing)} to build ext_tuq; with "
                 f"Debian's /usr/bin/python3: sudo apt-get install {' '.join(_missing)} && "
                 "/usr/bin/python3 -m venv --system-site-packages .venv && "
                 ".venv/bin/pip install --no-build-isolation ./python")

from setuptools import Extension, setup  # noqa: E402
from setuptools.command.build_ext import build_ext  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def project_version():
    """The version of CMake's project(), the one the library is built with."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(\s*ext_tuq\s+VERSION\s+([0-9][0-9.]*)", f.read())
    if not m:
        raise RuntimeError("no project(ext_tuq VERSION ...) in CMakeLists.txt")
    return m.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        import pybind11

        build_dir = os.path.join(os.path.abspath(self.build_temp), "cmake")
        configure = [
            "cmake", "-S", ROOT, "-B", build_dir,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DBUILD_TESTING=OFF",
            "-DEXT_TUQ_BUILD_TOOLS=OFF",
            "-DEXT_TUQ_PYTHON_MODULE=ON",
            "-DPYTHON_EXECUTABLE=" + sys.executable,
            "-Dpybind11_DIR=" + pybind11.get_cmake_dir(),
        ]
        # A build directory left by an earlier build keeps its cached
        # options: the elementary functions are the tree's default unless
        # EXT_TUQ_MATH (portable or system) names them.
        math = os.environ.get("EXT_TUQ_MATH")
        configure.append("-DEXT_TUQ_MATH=" + math if math else "-UEXT_TUQ_MATH")
        if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")) and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.check_call(configure)
        subprocess.check_call(
            ["cmake", "--build", build_dir, "--target", "_ext_tuq", "ext_tuq"])
        with open(os.path.join(build_dir, "python-package-files.txt"), encoding="utf-8") as f:
            module, library = f.read().split("\n")[:2]
        dest = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(module, dest)
        # Under the name the package loads (the build's file carries the
        # library version in its name).
        name = "ext_tuq.dll" if sys.platform == "win32" else "libext_tuq.so"
        shutil.copyfile(library, os.path.join(os.path.dirname(dest), name))


options = {}
base = os.environ.get("EXT_TUQ_BUILD_BASE")
if base:
    os.makedirs(base, exist_ok=True)
    options = {"build": {"build_base": os.path.join(base, "build")},
               "egg_info": {"egg_base": base}}

setup(
    version=project_version(),
    ext_modules=[Extension("ext_tuq._ext_tuq", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options=options,
)
