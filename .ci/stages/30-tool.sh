#!/usr/bin/env bash
# The ext-tuq tool's plots need gnuplot, and the install test builds a
# consumer through pkg-config as well as through find_package. Install both
# if missing, then run the tool's tests again, now with gnuplot present (the
# README's test command before this stage skips the plot test without it).
set -euo pipefail
cd "$(dirname "$0")/../.."

need=()
command -v gnuplot >/dev/null || need+=(gnuplot-nox)
command -v pkg-config >/dev/null || need+=(pkgconf)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

ctest --test-dir build/dev --output-on-failure -R '^[Tt]ool\.'
