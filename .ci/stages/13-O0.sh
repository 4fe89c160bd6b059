#!/usr/bin/env bash
# One optimisation level's values: a -O0 build of the library gives the
# values of the Release build on every call of the corpus of
# tests/repro/corpus.cpp (10^5 seeded calls of every export), with the
# default, portable elementary functions (against the hashes committed in
# tests/repro/portable.hashes, which stage 45 checks for the Release builds)
# and with the C library's (EXT_TUQ_MATH=system, against the system Release
# library of stage 12; a NaN output may differ only in which NaN).
# Takes: build/dev from stage 00-test (the corpus program) and build/system
# from stage 12-glibc-variants (the system Release library).
# Builds build/O0/system and build/O0/portable (the library only).
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

b=build/dev
takes_tree 00-test "$b/ext_tuq_corpus"
takes_tree 12-glibc-variants build/system/libext_tuq.so
work=build/O0
corpus=$b/ext_tuq_corpus
mkdir -p "$work"
start=$(date +%s)

for math in system portable; do
  cmake -S . -B "$work/$math" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEXT_TUQ_WERROR=ON \
    -DEXT_TUQ_MATH=$math -DEXT_TUQ_BUILD_TESTS=OFF -DEXT_TUQ_BUILD_TOOLS=OFF \
    -DEXT_TUQ_DOCS=OFF -DEXT_TUQ_INSTALL=OFF >/dev/null
  cmake --build "$work/$math" --target ext_tuq >/dev/null
done

echo "== -O0 against the committed hashes, the default (portable) functions"
"$corpus" "$work/portable/libext_tuq.so" --values > "$work/portable.txt"
if ! diff tests/repro/portable.hashes "$work/portable.txt"; then
  echo "DIFFERENT hashes: -O0 with the portable functions" >&2
  exit 1
fi

"$corpus" build/system/libext_tuq.so --dump "$work/release.txt" >/dev/null
"$corpus" "$work/system/libext_tuq.so" --dump "$work/system.txt" >/dev/null
echo "== -O0 against Release, the C library's functions (value differences fail)"
"$corpus" --compare "$work/system.txt" "$work/release.txt"
rm -f "$work"/*.txt
echo "== optimisation levels: -O0 gives the values of Release with either elementary functions, $(( $(date +%s) - start )) s"
