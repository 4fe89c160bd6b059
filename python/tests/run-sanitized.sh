#!/bin/sh
# The pytest suite against the library and the extension built with
# AddressSanitizer and UndefinedBehaviorSanitizer (GCC), the sanitizer
# runtimes preloaded into Debian's python3. A manual check, not in CI:
#   sh python/tests/run-sanitized.sh [WORK_DIR]
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$src/build/python-asan}
san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$src" -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DEXT_TUQ_BUILD_TOOLS=OFF -DEXT_TUQ_PYTHON_MODULE=ON \
  -DEXT_TUQ_NO_UNDEFINED=OFF -DPYTHON_EXECUTABLE=/usr/bin/python3 \
  -Dpybind11_DIR="$(/usr/bin/python3 -c 'import pybind11; print(pybind11.get_cmake_dir())')" \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$work/cmake" --target _ext_tuq ext_tuq >/dev/null
rm -rf "$work/site"
mkdir -p "$work/site/ext_tuq"
cp "$src"/python/ext_tuq/*.py "$work/site/ext_tuq/"
{ read -r module; read -r library; } <"$work/cmake/python-package-files.txt"
cp "$module" "$work/site/ext_tuq/"
cp "$library" "$work/site/ext_tuq/libext_tuq.so"
cd "$work"
LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)" \
ASAN_OPTIONS=detect_leaks=0 PYTHONPATH="$work/site" \
  exec /usr/bin/python3 -m pytest -q -p no:cacheprovider "$src/python/tests"
