#!/usr/bin/env bash
# WebAssembly: the library compiled to wasm32-wasi with the portable
# functions (the preset wasm, warnings as errors), the npm package and its
# tarball, and the package's tests under Node.js on the tarball installed
# offline: the named functions, call() on rows, errors and warnings, the
# batch command's bytes against the native tool of build/dev, and the
# corpus hashes against tests/repro/portable.hashes (EXT_TUQ1 and
# RANDOM_UNIFORM excepted: their inactive and runtime draws are the C
# runtime's rand, as on Windows); and the page docs/web/index.html in
# headless Chromium against the native tool.
# Takes: build/dev from stage 00-test (the native tool the batch bytes are
# compared with; built here when missing). Builds build/wasm.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# The toolchain and Node.js from Debian where they are missing.
need=()
command -v clang >/dev/null || need+=(clang)
command -v wasm-ld >/dev/null || need+=(lld)
[ -f /usr/lib/wasm32-wasi/libc.a ] || need+=(wasi-libc)
[ -f /usr/lib/wasm32-wasi/libc++.a ] || need+=(libc++-14-dev-wasm32 libc++abi-14-dev-wasm32)
ls /usr/lib/llvm-14/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a >/dev/null 2>&1 \
  || need+=(libclang-rt-14-dev-wasm32)
command -v node >/dev/null || need+=(nodejs)
command -v chromium >/dev/null || need+=(chromium)
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

start=$(date +%s)
[ -x build/dev/ext-tuq ] || cmake --workflow --preset build >/dev/null
ci_workflow wasm
ls -l build/wasm/js/ext-tuq-*.tgz
echo "== wasm stage: $(( $(date +%s) - start )) s"
