"""Build of the ext_tuq package: CMake builds the library and the extension
from the repository's sources; setuptools packs them beside the Python code.

Environment (optional): EXT_TUQ_BUILD_BASE puts setuptools' and CMake's
build directories there instead of python/build.
"""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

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
