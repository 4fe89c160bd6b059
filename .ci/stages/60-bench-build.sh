#!/usr/bin/env bash
# Builds the benchmarks (not run: timings are no test), so they keep
# compiling against the library.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --workflow --preset bench-build
