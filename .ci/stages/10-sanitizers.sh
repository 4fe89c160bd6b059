#!/usr/bin/env bash
# The whole Linux test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# and under ThreadSanitizer (clang). Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

for preset in asan tsan; do
  echo "== sanitizer build: $preset"
  start=$(date +%s)
  cmake --workflow --preset "$preset"
  echo "== $preset: $(( $(date +%s) - start )) s"
done
