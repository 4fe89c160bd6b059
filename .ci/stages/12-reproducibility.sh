#!/usr/bin/env bash
# Reproducibility on the corpus of tests/repro/corpus.cpp (10^5 seeded calls
# of every export), against the Release build of the README's test command
# (build/dev):
# - a -O0 build of the library must give the same values on every call (it
#   may differ only in which NaN a NaN output is);
# - the whole Linux suite passes with glibc's FMA and AVX2 variants of its
#   mathematical functions switched off, and the table shows how many calls
#   then give other bits.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=build/repro
mkdir -p "$work"
corpus=build/dev/ext_tuq_corpus
release=build/dev/libext_tuq.so

cmake -S . -B "$work/o0" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEXT_TUQ_WERROR=ON \
  -DBUILD_TESTING=OFF -DEXT_TUQ_BUILD_TOOLS=OFF >/dev/null
cmake --build "$work/o0" --target ext_tuq >/dev/null
"$corpus" "$release" --dump "$work/release.txt" >/dev/null
"$corpus" "$work/o0/libext_tuq.so" --dump "$work/o0.txt" >/dev/null
echo "== -O0 against Release (value differences fail)"
"$corpus" --compare "$work/o0.txt" "$work/release.txt"

nofma=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX
echo "== the Linux suite with GLIBC_TUNABLES=$nofma"
GLIBC_TUNABLES=$nofma ctest --test-dir build/dev --output-on-failure -j4 > "$work/nofma-ctest.log" \
  || { cat "$work/nofma-ctest.log"; exit 1; }
tail -n 3 "$work/nofma-ctest.log"
GLIBC_TUNABLES=$nofma "$corpus" "$release" --dump "$work/nofma.txt" >/dev/null
echo "== glibc without its FMA variants against with them (for information)"
"$corpus" --compare "$work/nofma.txt" "$work/release.txt" | sed -n '1,12p' || true
rm -f "$work"/*.txt
echo "== reproducibility: -O0 and Release agree; suite passes without FMA variants"
