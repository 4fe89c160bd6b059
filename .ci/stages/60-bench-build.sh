#!/usr/bin/env bash
# Builds the benchmarks (not run: timings are no test), so they keep
# compiling against the library.
# Takes: nothing. Builds build/bench.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

ci_workflow bench
