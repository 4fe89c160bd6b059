#!/bin/sh
# The package's TypeScript declarations: the tarball installed offline,
# TypeScript from the npm registry, js/test/types.ts checked with --strict.
#   types.sh TARBALL
set -eu
tarball=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '{ "name": "ext-tuq-types-test", "private": true, "type": "module" }\n' > package.json
npm install --no-audit --no-fund --silent "$tarball" typescript@5
cp "$here/types.ts" .
npx tsc --noEmit --strict --module nodenext --moduleResolution nodenext --target es2022 types.ts
echo "types.ts: the declarations type-check"
