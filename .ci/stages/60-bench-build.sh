#!/usr/bin/env bash
# Builds the benchmarks (not run: timings are no test), so they keep
# compiling against the library. Needs Google Benchmark from Debian.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! dpkg -s libbenchmark-dev >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq libbenchmark-dev
fi
cmake --workflow --preset bench-build
