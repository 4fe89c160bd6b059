#!/usr/bin/env bash
# The whole Linux test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# and under ThreadSanitizer (clang). Any report fails the run.
# Takes: nothing. Builds build/asan and build/tsan.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

for preset in asan tsan; do
  echo "== sanitizer build: $preset"
  start=$(date +%s)
  ci_workflow "$preset"
  echo "== $preset: $(( $(date +%s) - start )) s"
done
