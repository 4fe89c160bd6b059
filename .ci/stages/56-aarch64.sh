#!/usr/bin/env bash
# Linux aarch64: the library and the tool cross-built with GCC and the
# portable functions (the preset aarch64), the whole C++ suite under
# qemu-aarch64 (the corpus hashes against tests/repro/portable.hashes
# included), and the shipped library's eleven exports, soname and
# architecture.
set -euo pipefail
cd "$(dirname "$0")/../.."

need=()
command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

start=$(date +%s)
cmake --workflow --preset aarch64-test
b=build/aarch64
lib=$(readlink -f $b/libext_tuq.so)
file "$lib" | grep -q "ARM aarch64" || { echo "not an aarch64 library: $lib" >&2; exit 1; }
soname=$(aarch64-linux-gnu-readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libext_tuq.so.1 ] || { echo "soname '$soname', not libext_tuq.so.1" >&2; exit 1; }
exports=$(aarch64-linux-gnu-nm -D --defined-only "$lib" | awk '$2 == "T" { print $3 }' | sort | tr '\n' ' ')
want=$(sed -n 's/^ *\([A-Z0-9_]*\);$/\1/p' src/frame/ext_tuq.map | sort | tr '\n' ' ')
[ "$exports" = "$want" ] || { echo "exports: $exports, not $want" >&2; exit 1; }
echo "aarch64: $soname, exports $exports"
qemu-aarch64 -L /usr/aarch64-linux-gnu $b/ext_tuq_corpus $b/libext_tuq.so --values > $b/corpus.txt
diff tests/repro/portable.hashes $b/corpus.txt
echo "same hashes as tests/repro/portable.hashes: aarch64 under qemu (every export)"
echo "== aarch64 stage: $(( $(date +%s) - start )) s"
