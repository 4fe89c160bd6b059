#!/bin/sh
# The html target (cmake/docs.cmake): the package installed into a venv of
# its own (as docs/python.md installs it: Debian's python3, no network), the
# site's sources staged, then Sphinx with warnings as errors: the HTML site,
# every Examples block of the docstrings run as a doctest, every internal
# link of the result checked.
#   build.sh PYTHON SOURCE_DIR WORK_DIR HTML_DIR VERSION
set -eu
python=$1
src=$2
work=$3
html=$4
export EXT_TUQ_VERSION_FULL="$5"

venv="$work/venv"
[ -x "$venv/bin/python" ] || "$python" -m venv --system-site-packages "$venv"
EXT_TUQ_BUILD_BASE="$work/pip" "$venv/bin/python" -m pip install --quiet --force-reinstall \
  --no-deps --no-build-isolation --no-index --disable-pip-version-check "$src/python"
"$venv/bin/python" "$src/docs/site/stage.py" "$src" "$work/stage"
cd "$work"   # import the installed package, not the source tree's
# Built aside and moved into place only when every check passed: a failed
# build leaves no site to install.
rm -rf "$html" "$work/html" "$work/doctrees"
"$venv/bin/python" -m sphinx -W --keep-going -q -b html -d "$work/doctrees" \
  -c "$work/stage/site" "$work/stage" "$work/html"
"$venv/bin/python" -m sphinx -W --keep-going -q -b doctest -d "$work/doctrees" \
  -c "$work/stage/site" "$work/stage" "$work/doctest"
# The site opens at its index page.
printf '<!DOCTYPE html>\n<meta charset="utf-8">\n<meta http-equiv="refresh" content="0; url=site/index.html">\n<a href="site/index.html">ext_tuq documentation</a>\n' \
  > "$work/html/index.html"
"$venv/bin/python" "$src/docs/site/check_links.py" "$work/html"
mv "$work/html" "$html"
