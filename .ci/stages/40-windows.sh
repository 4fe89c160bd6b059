#!/usr/bin/env bash
# Windows: cross-build ext_tuq.dll and ext-tuq.exe with MinGW-w64 and run the
# Windows test suite, the export-directory check and the host tool under Wine;
# then the DLL against the Linux library on the corpus (for information: the
# same values but for the C runtime's rand; stage 45 checks the DLL's hashes).
# Takes: build/dev from stage 00-test (the Linux library and corpus program).
# Builds build/windows, which stage 45 takes.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

takes_tree 00-test build/dev/ext_tuq_corpus build/dev/libext_tuq.so

use_wine
start=$(date +%s)
ci_workflow windows
echo "== Windows stage: $(( $(date +%s) - start )) s for build and tests"

# The DLL against the Linux library on the reproducibility corpus (for
# information: another C runtime, whose rand RANDOM_UNIFORM and the inactive
# EXT_TUQ1 draw from).
mkdir -p build/repro
wine build/windows/ext_tuq_corpus.exe build/windows/ext_tuq.dll --dump build/repro/wine.txt >/dev/null
build/dev/ext_tuq_corpus build/dev/libext_tuq.so --dump build/repro/linux.txt >/dev/null
echo "== ext_tuq.dll under Wine against libext_tuq.so"
build/dev/ext_tuq_corpus --compare build/repro/wine.txt build/repro/linux.txt | sed -n '1,12p' || true
rm -f build/repro/wine.txt build/repro/linux.txt
