#!/usr/bin/env bash
# The same bits everywhere: the default build's elementary functions are the
# library's own (EXT_TUQ_MATH=portable), and the corpus of
# tests/repro/corpus.cpp (10^5 seeded calls of every export, one hash per
# export, NaNs compared as values) gives the hashes committed in
# tests/repro/portable.hashes
# - for the Release library of stage 00 (GCC), whose whole Linux suite ran
#   there, and for a Clang Release build (stage 13 checks -O0),
# - with glibc's FMA and AVX2 variants switched off (the raw bits, NaNs
#   included, equal those of the normal run: it is the same binary),
# - with the exact products by Dekker's split alone (EXT_TUQ_FUSED_PRODUCT=
#   OFF): raw bits equal to those of the GCC build, which takes the fused
#   products on a processor with FMA,
# - under qemu-x86_64 emulating a processor without AVX (Nehalem),
# - for the Windows DLL (MinGW-w64) of stage 40 under Wine, except EXT_TUQ1
#   and RANDOM_UNIFORM, whose draws are the C runtime's rand by definition.
# Takes: build/dev from stage 00-test and build/windows from stage
# 40-windows. Builds build/portable-ci/{split,clang}.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

takes_tree 00-test build/dev/ext_tuq_corpus build/dev/libext_tuq.so
takes_tree 40-windows build/windows/ext_tuq.dll build/windows/ext_tuq_corpus.exe
grep -qx "EXT_TUQ_MATH:STRING=portable" build/dev/CMakeCache.txt \
  || { echo "build/dev is not built with the portable functions" >&2; exit 1; }
work=build/portable-ci
ref=tests/repro/portable.hashes
mkdir -p "$work"
start=$(date +%s)

configure() {  # DIR, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DEXT_TUQ_WERROR=ON "$@" >/dev/null
}

corpus=build/dev/ext_tuq_corpus
lib=build/dev/libext_tuq.so
status=0
check() {  # LABEL, hashes file, [exports to leave out...]
  local label=$1 file=$2
  shift 2
  local filter='^$'
  [ $# -gt 0 ] && filter="^($(IFS='|'; echo "$*")) "
  if diff <(grep -Ev "$filter" "$ref") <(grep -Ev "$filter" "$file") >/dev/null; then
    echo "same hashes as $ref: $label${*:+ (leaving out $*)}"
  else
    echo "DIFFERENT hashes: $label" >&2
    diff "$ref" "$file" >&2 || true
    status=1
  fi
}

"$corpus" "$lib" --values > "$work/native.txt"
check "GCC Release" "$work/native.txt"

nofma=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX
GLIBC_TUNABLES=$nofma "$corpus" "$lib" --values > "$work/nofma.txt"
check "GLIBC_TUNABLES=$nofma" "$work/nofma.txt"
"$corpus" "$lib" > "$work/native-bits.txt"
GLIBC_TUNABLES=$nofma "$corpus" "$lib" > "$work/nofma-bits.txt"
if diff "$work/native-bits.txt" "$work/nofma-bits.txt" >/dev/null; then
  echo "raw bits, NaNs included, the same with and without glibc's FMA variants"
else
  echo "DIFFERENT raw bits without glibc's FMA variants" >&2
  status=1
fi

configure "$work/split" -DCMAKE_BUILD_TYPE=Release -DEXT_TUQ_FUSED_PRODUCT=OFF -DEXT_TUQ_BUILD_TOOLS=OFF
cmake --build "$work/split" --target ext_tuq >/dev/null
"$corpus" "$work/split/libext_tuq.so" > "$work/split-bits.txt"
if diff "$work/native-bits.txt" "$work/split-bits.txt" >/dev/null; then
  echo "raw bits, NaNs included, the same with the exact products by Dekker's split alone"
else
  echo "DIFFERENT raw bits with the exact products by Dekker's split alone" >&2
  status=1
fi

qemu-x86_64 -cpu Nehalem "$corpus" "$lib" --values > "$work/qemu.txt"
check "qemu-x86_64 -cpu Nehalem" "$work/qemu.txt"

CC=clang CXX=clang++ configure "$work/clang" -DCMAKE_BUILD_TYPE=Release -DEXT_TUQ_BUILD_TOOLS=OFF
cmake --build "$work/clang" --target ext_tuq >/dev/null
"$corpus" "$work/clang/libext_tuq.so" --values > "$work/clang.txt"
check "Clang Release" "$work/clang.txt"

# Windows: the DLL and the corpus program of stage 40, run under Wine.
use_wine
(cd build/windows && wine ext_tuq_corpus.exe ext_tuq.dll --values 2>/dev/null) | tr -d '\r' > "$work/wine.txt"
check "Windows DLL under Wine" "$work/wine.txt" EXT_TUQ1 RANDOM_UNIFORM

echo "== portable identity: $(( $(date +%s) - start )) s"
exit $status
