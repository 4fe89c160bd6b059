#!/bin/sh
# Installs the package the way the README does (a venv over Debian's
# python3, pip without network or build isolation) and runs its pytest
# suite from a directory outside the source tree.
#   run-installed.sh PYTHON PACKAGE_SOURCE_DIR WORK_DIR
set -eu
python=$1
src=$2
work=$3
rm -rf "$work/venv"
mkdir -p "$work/run"
"$python" -m venv --system-site-packages "$work/venv"
EXT_TUQ_BUILD_BASE="$work/pip" "$work/venv/bin/python" -m pip install --quiet \
  --no-build-isolation --no-index --disable-pip-version-check "$src"
cd "$work/run"
"$work/venv/bin/python" -c "import importlib.metadata as m, sys
files = [f for f in m.files('ext_tuq') if f.name == 'LICENSE']
sys.exit(None if files and 'MIT License' in files[0].read_text() else 'the installed ext_tuq has no LICENSE')"
exec "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$src/tests"
