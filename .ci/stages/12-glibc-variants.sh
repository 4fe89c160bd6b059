#!/usr/bin/env bash
# glibc's mathematical functions without their FMA and AVX2 variants: the
# whole Linux suite still passes, and the corpus of tests/repro/corpus.cpp
# (10^5 seeded calls of every export) shows how many calls then give other
# bits (for information: glibc picks its log, pow, sin ... by processor).
# Takes: build/dev from stage 00-test (the suite, the library, the corpus).
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

b=build/dev
takes_tree 00-test "$b/CTestTestfile.cmake" "$b/ext_tuq_corpus" "$b/libext_tuq.so"
work=build/glibc-variants
mkdir -p "$work"
corpus=$b/ext_tuq_corpus
release=$b/libext_tuq.so

nofma=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX
echo "== the Linux suite with GLIBC_TUNABLES=$nofma"
GLIBC_TUNABLES=$nofma ctest --test-dir "$b" --output-on-failure -j4 -LE slow > "$work/nofma-ctest.log" \
  || { cat "$work/nofma-ctest.log"; exit 1; }
tail -n 3 "$work/nofma-ctest.log"
"$corpus" "$release" --dump "$work/release.txt" >/dev/null
GLIBC_TUNABLES=$nofma "$corpus" "$release" --dump "$work/nofma.txt" >/dev/null
echo "== glibc without its FMA variants against with them (for information)"
"$corpus" --compare "$work/nofma.txt" "$work/release.txt" | sed -n '1,12p' || true
rm -f "$work"/*.txt
echo "== glibc variants: the suite passes without glibc's FMA and AVX2 variants"
