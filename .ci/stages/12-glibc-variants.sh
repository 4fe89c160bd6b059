#!/usr/bin/env bash
# glibc's mathematical functions without their FMA and AVX2 variants. The
# default build's physics calls none of them (its elementary functions are
# its own, src/math): the whole Linux suite still passes with them switched
# off, and stage 45 checks that its corpus hashes do not move. The system
# build (EXT_TUQ_MATH=system, built here as build/system, the library alone)
# calls glibc's log, pow, sin ...: the corpus of tests/repro/corpus.cpp (10^5
# seeded calls of every export) shows how many of its calls then give other
# bits (for information: glibc picks its functions by processor).
# Takes: build/dev from stage 00-test (the suite, the corpus program).
# Builds build/system, which stage 13 takes.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

b=build/dev
takes_tree 00-test "$b/CTestTestfile.cmake" "$b/ext_tuq_corpus"
work=build/glibc-variants
mkdir -p "$work"
corpus=$b/ext_tuq_corpus

nofma=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX
echo "== the Linux suite with GLIBC_TUNABLES=$nofma"
GLIBC_TUNABLES=$nofma ctest --test-dir "$b" --output-on-failure -j4 -LE slow > "$work/nofma-ctest.log" \
  || { cat "$work/nofma-ctest.log"; exit 1; }
tail -n 3 "$work/nofma-ctest.log"

cmake -S . -B build/system -G Ninja -DCMAKE_BUILD_TYPE=Release -DEXT_TUQ_WERROR=ON \
  -DEXT_TUQ_MATH=system -DEXT_TUQ_BUILD_TESTS=OFF -DEXT_TUQ_BUILD_TOOLS=OFF \
  -DEXT_TUQ_DOCS=OFF -DEXT_TUQ_INSTALL=OFF >/dev/null
cmake --build build/system --target ext_tuq >/dev/null
system=build/system/libext_tuq.so
"$corpus" "$system" --dump "$work/system.txt" >/dev/null
GLIBC_TUNABLES=$nofma "$corpus" "$system" --dump "$work/nofma.txt" >/dev/null
echo "== the system build: glibc without its FMA variants against with them (for information)"
"$corpus" --compare "$work/nofma.txt" "$work/system.txt" | sed -n '1,12p' || true
rm -f "$work"/*.txt
echo "== glibc variants: the suite passes without glibc's FMA and AVX2 variants"
