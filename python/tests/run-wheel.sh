#!/bin/sh
# Builds the wheel offline (python3 -m build --wheel --no-isolation), checks
# that it carries the library, installs it into a fresh venv and uses it
# from a directory outside the source tree.
#   run-wheel.sh PYTHON PACKAGE_SOURCE_DIR WORK_DIR
set -eu
python=$1
src=$2
work=$3
rm -rf "$work/dist" "$work/wheel-venv"
mkdir -p "$work/run"
EXT_TUQ_BUILD_BASE="$work/pip" "$python" -m build --wheel --no-isolation \
  --outdir "$work/dist" "$src" >"$work/wheel-build.log" 2>&1 ||
  { cat "$work/wheel-build.log"; exit 1; }
wheel=$(ls "$work"/dist/ext_tuq-*.whl)
for f in ext_tuq/libext_tuq.so ext_tuq/py.typed ext_tuq/__init__.pyi; do
  "$python" -m zipfile -l "$wheel" | grep -q "$f" || { echo "$wheel does not carry $f"; exit 1; }
done
# The licence, the repository's own, in the .dist-info.
"$python" - "$wheel" "$src/../LICENSE" <<'PY' || exit 1
import sys, zipfile
wheel, license_file = sys.argv[1:]
with zipfile.ZipFile(wheel) as z:
    names = [n for n in z.namelist() if n.endswith(".dist-info/LICENSE")]
    assert len(names) == 1, f"{wheel}: no .dist-info/LICENSE in {z.namelist()}"
    assert z.read(names[0]) == open(license_file, "rb").read(), f"{names[0]} is not LICENSE"
PY
"$python" -m venv --system-site-packages "$work/wheel-venv"
"$work/wheel-venv/bin/python" -m pip install --quiet --no-index \
  --disable-pip-version-check "$wheel"
cd "$work/run"
"$work/wheel-venv/bin/python" - <<'PY'
import os
import ext_tuq
assert os.path.dirname(ext_tuq.library_path) == os.path.dirname(ext_tuq.__file__)
assert ext_tuq.uniform(1)[0] == 0.05380315429242475
r = ext_tuq.pipe_pair_loss(size=5, series=3, T1=80, T2=50, Tg=8)
print("wheel", os.path.basename(ext_tuq.__file__), ext_tuq.__version__, r)
PY
