#!/bin/sh
# The page's test: the npm tarball installed offline, playwright-core from
# the npm registry (no browser download: Debian's chromium is used), node's
# test runner.   run.sh TARBALL NATIVE_TOOL [SCREENSHOT]
# (Without a built NATIVE_TOOL the comparison is skipped.)
set -eu
tarball=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
native=
[ -x "$2" ] && native=$(readlink -f "$2")
shot=
[ $# -ge 3 ] && shot=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
command -v chromium >/dev/null || { echo "run.sh: chromium not found (Debian: chromium)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '{ "name": "ext-tuq-page-test", "private": true, "type": "module" }\n' > package.json
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund --silent "$tarball" playwright-core@1
cp "$here/page.test.mjs" .
EXT_TUQ_PAGE_DIR=$(cd "$here/.." && pwd) EXT_TUQ_PACKAGE="$work/node_modules/ext-tuq" \
EXT_TUQ_NATIVE_TOOL=$native CHROMIUM=$(command -v chromium) SCREENSHOT=$shot \
  node --test page.test.mjs
