#!/usr/bin/env bash
# Linux aarch64: the library and the tool cross-built with GCC and the
# portable functions, warnings as errors, and the whole C++ suite under
# qemu-aarch64 twice: with the NEON level, the one the library picks there
# (the preset aarch64), and with the portable level alone (the preset
# aarch64-portable); the corpus hashes of both libraries against
# tests/repro/portable.hashes (the trial counts of the drawing exports run
# at the level the library picks); no fused multiply-add in the library's
# code (the CTest entry no_fused_multiply_add); and the shipped library's
# eleven exports, soname and architecture.
# Takes: build/dev from stage 00-test (the native tool, for the packaged
# tool's bytes). Builds build/aarch64, build/aarch64-portable and the
# aarch64 packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need=()
command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

start=$(date +%s)
ci_workflow aarch64
ci_workflow aarch64-portable
b=build/aarch64
lib=$(readlink -f $b/libext_tuq.so)
file "$lib" | grep -q "ARM aarch64" || { echo "not an aarch64 library: $lib" >&2; exit 1; }
soname=$(aarch64-linux-gnu-readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libext_tuq.so.1 ] || { echo "soname '$soname', not libext_tuq.so.1" >&2; exit 1; }
exports=$(aarch64-linux-gnu-nm -D --defined-only "$lib" | awk '$2 == "T" { print $3 }' | sort | tr '\n' ' ')
want=$(awk '$1 ~ /^[0-9]+$/ { print $2 }' src/meta/exports.list | sort | tr '\n' ' ')
[ "$exports" = "$want" ] || { echo "exports: $exports, not $want" >&2; exit 1; }
echo "aarch64: $soname, exports $exports"
grep -q "no_fused_multiply_add" <(ctest --test-dir $b -N) \
  || { echo "no_fused_multiply_add is not a test of $b" >&2; exit 1; }
for d in $b build/aarch64-portable; do
  qemu-aarch64 -L /usr/aarch64-linux-gnu $d/ext_tuq_corpus $d/libext_tuq.so --values > $d/corpus.txt
  diff tests/repro/portable.hashes $d/corpus.txt
done
echo "same hashes as tests/repro/portable.hashes: aarch64 under qemu, NEON and portable levels (every export)"
echo "== aarch64 stage: $(( $(date +%s) - start )) s"

# The packages: ext_tuq-VERSION-Linux-aarch64.tar.gz and the arm64 .deb
# (without the man page and completion, which are made by running the tool
# at build time, as for the Windows zip).
tools/make-packages.sh tgz-aarch64 deb-aarch64 >/dev/null
version="$(sed -n 's/^project(ext_tuq VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
deb=build/packages/ext-tuq_${version}_arm64.deb
tgz=build/packages/ext_tuq-$version-Linux-aarch64.tar.gz
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || { echo "$deb: not arm64" >&2; exit 1; }
# The stated dependencies cover the newest symbol versions the binaries use.
depends=$(dpkg-deb -f "$deb" Depends)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work/deb"
glibc=$(aarch64-linux-gnu-objdump -T "$work"/deb/usr/lib/aarch64-linux-gnu/libext_tuq.so.1 \
          "$work/deb/usr/bin/ext-tuq" | grep -oE 'GLIBC_[0-9.]+' | sed 's/GLIBC_//' | sort -V | tail -1)
grep -q "libc6 (>= $glibc)" <<<"$depends" || { echo "Depends '$depends' lacks libc6 (>= $glibc)" >&2; exit 1; }
for lib in libstdc++6 libgcc-s1; do
  grep -q "$lib " <<<"$depends" || { echo "Depends '$depends' lacks $lib" >&2; exit 1; }
done
q=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
"${q[@]}" "$work/deb/usr/bin/ext-tuq" --version | grep -q "^library: $work/deb/usr/lib/aarch64-linux-gnu/libext_tuq.so"
tar -C "$work" -xzf "$tgz"
tool="$work/ext_tuq-$version-Linux-aarch64/bin/ext-tuq"
"${q[@]}" "$tool" --version | grep -q "^library: $work/ext_tuq-$version-Linux-aarch64/lib/libext_tuq.so"
"${q[@]}" "$tool" batch docs/examples/pipes.csv | cmp - <(build/dev/ext-tuq batch docs/examples/pipes.csv)
echo "aarch64 packages: $deb ($depends), $tgz; the unpacked tools load their own library"
echo "== aarch64 stage with packages: $(( $(date +%s) - start )) s"
