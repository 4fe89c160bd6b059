#!/usr/bin/env bash
# The HTML site (the html target): Sphinx with warnings as errors over the
# pages and the Python API reference, every docstring's Examples block run
# as a doctest, every internal link and anchor resolved; then the function
# reference opened in headless chromium: its tables and formula blocks in
# the DOM, and a screenshot of its first export's section (formulas, tables,
# example; kept as build/dev/site/browser/functions-mpuk_.png) that is laid
# out with the site's style.
# Takes: build/dev from stage 00-test (configured with EXT_TUQ_DOCS).
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

b=build/dev
takes_tree 00-test "$b/CMakeCache.txt"
start=$(date +%s)
cmake --build "$b" --target html
/usr/bin/python3 docs/site/check_browser.py "$b/html" "$b/site/browser"
echo "== html: $(( $(date +%s) - start )) s, no warnings, doctests pass, links resolve, page rendered"
