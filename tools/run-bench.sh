#!/usr/bin/env bash
# Builds the optimised library and the benchmarks (preset bench, build/bench)
# and runs them; the last lines printed are the table of every export beside
# its literal baseline. Arguments go to the benchmark program, e.g.
#   tools/run-bench.sh --benchmark_filter='^MPUK'
# or, to compare with a copy of another build of the library,
#   tools/run-bench.sh --against=/tmp/before.so --benchmark_filter=/pair
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset bench-build >/dev/null
exec build/bench/ext_tuq_bench "$@"
