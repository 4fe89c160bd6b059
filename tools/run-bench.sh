#!/usr/bin/env bash
# Builds the optimised library and the benchmarks (preset bench, build/bench)
# and runs them; the last lines printed are the table of every export beside
# its literal baseline. Arguments go to the benchmark program, e.g.
#   tools/run-bench.sh --benchmark_filter='^MPUK'
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset bench-build >/dev/null
exec build/bench/ext_tuq_bench "$@"
