#!/bin/sh
# The WebAssembly module under Node.js against the native library, both
# with the portable functions: builds the wasm package (preset wasm) and a
# native portable library (build/js-bench), then prints the table of
# docs/performance.md's WebAssembly section.   js/bench/run-bench.sh
set -eu
cd "$(dirname "$0")/../.."
cmake --workflow --preset wasm-test >/dev/null
cmake -S . -B build/js-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DEXT_TUQ_MATH=portable \
  -DBUILD_TESTING=OFF -DEXT_TUQ_BUILD_TOOLS=OFF >/dev/null
cmake --build build/js-bench --target ext_tuq >/dev/null
g++ -O2 -std=c++20 -Iinclude -Ibuild/js-bench/include js/bench/native.cpp -o build/js-bench/native -ldl
node js/bench/bench.mjs build/wasm/js/package build/js-bench/native build/js-bench/libext_tuq.so
