#!/usr/bin/env bash
# Builds the benchmarks (not run: timings are no test), so they keep
# compiling against the library, the lanes benchmark too (built only where
# SLEEF is installed: .ci/packages lists it, so here it must build).
# Takes: nothing. Builds build/bench.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

ci_workflow bench
cmake --build build/bench --target ext_tuq_lanes_bench
