#!/usr/bin/env bash
# Bounded fuzz run of the eleven exports (libFuzzer, ASan + UBSan), from a
# copy of the committed seed corpus so the run never writes into the
# repository. A crash or broken invariant fails CI; the reproducer's path
# and bytes go to the log.
# Takes: nothing. Builds build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

seconds="${EXT_TUQ_FUZZ_SECONDS:-60}"
start=$(date +%s)
ci_workflow fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp tests/fuzz/corpus/* "$work/corpus/"

status=0
build/fuzz/fuzz_exports -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" > "$work/fuzz.log" 2>&1 || status=$?
tail -n 40 "$work/fuzz.log"

shopt -s nullglob
found=("$work"/artifacts/*)
if [ "$status" -ne 0 ] || [ ${#found[@]} -gt 0 ]; then
  echo "== fuzzing failed (exit $status)"
  for f in "${found[@]}"; do
    echo "-- reproducer: $f ($(wc -c < "$f") bytes); replay with: build/fuzz/fuzz_exports FILE"
    od -An -tx1 -v "$f"
    echo "-- base64: $(base64 -w0 "$f")"
  done
  exit 1
fi
echo "== fuzz: $(( $(date +%s) - start )) s (build and ${seconds} s run), no crash"
