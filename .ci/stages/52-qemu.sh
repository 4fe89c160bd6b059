#!/usr/bin/env bash
# The processor dispatch where it matters: the unit and library suites of
# the Release build (build/dev) under qemu-x86_64 (Debian's qemu-user) with
# processors that lack AVX2: no AVX at all (Nehalem), AVX without AVX2
# (SandyBridge), and AVX2 behind a CPUID level below 7 (Haswell,level=6).
# The library must pick its portable kernel there (EXT_TUQ_EXPECT_AVX2=0)
# and the AVX2 one on an emulated Haswell; on the corpus every export gives
# the values of this machine (the elementary functions are the library's
# own) and the generator's exports the same bits. The two slowest unit tests
# (whole and half periods, about 25 s under qemu) are left out; every other
# count test runs. The batch kernels run against the exports on every
# processor (portable rows, and AVX2 lanes on the emulated Haswell), and the
# bulk domain checks against the checks of one row.
# Takes: build/dev from stage 00-test (its test programs, library and corpus).
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

b=build/dev
takes_tree 00-test "$b/ext_tuq_unit_tests" "$b/ext_tuq_tests" "$b/ext_tuq_factor_cache_tests" \
  "$b/ext_tuq_batch_tests" "$b/ext_tuq_metadata_tests" "$b/ext_tuq_corpus" "$b/libext_tuq.so"
work=build/qemu
mkdir -p "$work"
quiet() { grep -v "TCG doesn't support requested feature" >&2 || true; }
"$b/ext_tuq_corpus" "$b/libext_tuq.so" --dump "$work/native.txt" >/dev/null
start=$(date +%s)

for cpu in Nehalem SandyBridge Haswell,level=6 Haswell; do
  expect=0
  [ "$cpu" = Haswell ] && expect=1
  echo "== qemu-x86_64 -cpu $cpu (AVX2 kernel expected: $expect)"
  q=(qemu-x86_64 -cpu "$cpu")
  if [ "$expect" = 1 ]; then
    EXT_TUQ_EXPECT_AVX2=1 "${q[@]}" "$b/ext_tuq_unit_tests" --gtest_brief=1 \
      --gtest_filter='Dispatch.*:CountBlock.*:Water.*' 2> >(quiet)
  else
    EXT_TUQ_EXPECT_AVX2=0 "${q[@]}" "$b/ext_tuq_unit_tests" --gtest_brief=1 \
      --gtest_filter='-CountTrials.AroundHalfAPeriod:GeneratorWalk.*' \
      2> >(quiet)
    EXT_TUQ_LIBRARY="$b/libext_tuq.so" "${q[@]}" "$b/ext_tuq_tests" --gtest_brief=1 2> >(quiet)
    EXT_TUQ_LIBRARY="$b/libext_tuq.so" "${q[@]}" "$b/ext_tuq_factor_cache_tests" --gtest_brief=1 \
      2> >(quiet)
  fi
  # The batch kernels at every level this processor has, against the exports.
  EXT_TUQ_LIBRARY="$b/libext_tuq.so" "${q[@]}" "$b/ext_tuq_batch_tests" --gtest_brief=1 2> >(quiet)
  # The bulk domain checks against input_warnings.
  "${q[@]}" "$b/ext_tuq_metadata_tests" --gtest_brief=1 --gtest_filter='WarnedRows.*' 2> >(quiet)
  "${q[@]}" "$b/ext_tuq_corpus" "$b/libext_tuq.so" --dump "$work/emulated.txt" >/dev/null 2> >(quiet)
  "$b/ext_tuq_corpus" --compare "$work/emulated.txt" "$work/native.txt" > "$work/compare.txt" || true
  sed -n '1,12p' "$work/compare.txt"
  # Every export the same values (the emulator may make another NaN); the
  # generator's exports and the runtime's rand the same bits.
  awk '/^first difference/ { exit }
       NR > 1 && ($4 != 0 || ($1 ~ /^(EXT_TUQ1|RANDOM_UNIFORM|WATER|WATER2)$/ && $3 != 0)) {
         bad = 1; print "differs: " $1 }
       END { exit bad }' "$work/compare.txt"
done
rm -f "$work"/*.txt
echo "== qemu: $(( $(date +%s) - start )) s, portable kernel without AVX2, AVX2 kernel with it, same values"
