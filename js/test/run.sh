#!/bin/sh
# The package's tests as a user meets it: the tarball installed offline into
# a new directory, the tests beside it, node's test runner.
#   run.sh TARBALL [NATIVE_TOOL]
# NATIVE_TOOL: the native ext-tuq, for the batch command's bytes; the
# corpus and metadata checks read the source tree this script is in.
set -eu
tarball=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '{ "name": "ext-tuq-test", "private": true, "type": "module" }\n' > package.json
npm install --offline --no-audit --no-fund --silent "$tarball"
cp -r "$here/package.test.mjs" "$here/corpus.mjs" "$here/batches" .
EXT_TUQ_SOURCE_DIR=$(cd "$here/../.." && pwd)
export EXT_TUQ_SOURCE_DIR
if [ $# -ge 2 ] && [ -x "$2" ]; then
  EXT_TUQ_NATIVE_TOOL=$(readlink -f "$2")
  export EXT_TUQ_NATIVE_TOOL
fi
node --test package.test.mjs
