#!/usr/bin/env bash
# ext_tuq as a subproject: tests/nested includes it with add_subdirectory and
# links ext_tuq::ext_tuq. The parent keeps its build type (Debug, then none
# at all) and its own flags; no test, tool or documentation of ext_tuq is
# built and `cmake --install` of the parent installs nothing of it, unless
# the parent asks (EXT_TUQ_INSTALL=ON: the library, its headers and the
# CMake package).
# Takes: nothing. Builds build/nested-*.
set -euo pipefail
cd "$(dirname "$0")/../.."

# What `cmake --install` of tree $1 puts under a fresh prefix, one path a line.
installed() {
  local prefix
  prefix="$(mktemp -d)"
  cmake --install "$1" --prefix "$prefix" >/dev/null
  (cd "$prefix" && find . -type f | sort)
  rm -rf "$prefix"
}

check() {  # build type given to the parent, or empty; extra parent flags
  local type="$1" extra="${2:-}" dir="build/nested-${1:-none}${2:+-fastmath}"
  rm -rf "$dir"
  cmake -S tests/nested -B "$dir" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    ${type:+-DCMAKE_BUILD_TYPE=$type} -DEXPECTED_BUILD_TYPE="$type" \
    "-DCMAKE_C_FLAGS=-DPARENT_FLAG $extra" "-DCMAKE_CXX_FLAGS=$extra" >/dev/null
  cmake --build "$dir" >/dev/null
  ctest --test-dir "$dir" --output-on-failure
  local files
  files="$(installed "$dir")"
  [ -z "$files" ] || { echo "the nested build installs what nobody asked for:" >&2; echo "$files" >&2; exit 1; }
  [ "$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')" = 1 ] \
    || { echo "tests other than the parent's were registered" >&2; exit 1; }
  /usr/bin/python3 - "$dir/compile_commands.json" "$type" <<'PY'
import json, sys
commands, build_type = json.load(open(sys.argv[1])), sys.argv[2]
debug = build_type == "Debug"
parent = [c for c in commands if c["file"].endswith("tests/consumer/consumer.c")]
ours = [c for c in commands if "/src/" in c["file"]]
assert parent and ours, "compile commands missing"
for c in parent:
    cmd = c["command"]
    assert "-ffp-contract=off" not in cmd and "-Wall" not in cmd, "parent got our flags: " + cmd
    assert "-DPARENT_FLAG" in cmd and ("-g" in cmd.split()) == debug, cmd
for c in ours:
    cmd = c["command"]
    assert "-ffp-contract=off" in cmd and "-fno-fast-math" in cmd, "library lost its flags: " + cmd
    assert ("-g" in cmd.split()) == debug and "-O3" not in cmd, "not the parent's build type: " + cmd
print(f"{len(parent)} parent and {len(ours)} library compile commands as expected")
PY
}
check Debug
check ""
# A parent that builds with -ffast-math: the library must not carry
# crtfastmath's start-up code, which would set flush-to-zero in the host.
check "" -ffast-math
lib=$(ls build/nested-none-fastmath/ext_tuq/libext_tuq.so.*.*.* | head -n 1)
if nm "$lib" | grep -q set_fast_math; then
  echo "the library links crtfastmath.o when the parent uses -ffast-math" >&2; exit 1
fi

# Asked for: the install rules of the library, without documentation.
dir=build/nested-install
rm -rf "$dir"
cmake -S tests/nested -B "$dir" -G Ninja -DEXPECTED_BUILD_TYPE= -DEXT_TUQ_INSTALL=ON >/dev/null
cmake --build "$dir" >/dev/null
files="$(installed "$dir")"
for f in include/ext_tuq.h include/ext_tuq_version.h include/ext_tuq_exports.h \
         lib/cmake/ext_tuq/ext_tuqConfig.cmake \
         lib/pkgconfig/ext_tuq.pc; do
  grep -qx "./$f" <<<"$files" || { echo "EXT_TUQ_INSTALL=ON did not install $f" >&2; exit 1; }
done
if grep -E '\.(html|md)$|/man/' <<<"$files"; then
  echo "EXT_TUQ_INSTALL=ON alone installed documentation" >&2; exit 1
fi
# Asked for both: the documentation as well.
dir=build/nested-install-docs
rm -rf "$dir"
cmake -S tests/nested -B "$dir" -G Ninja -DEXPECTED_BUILD_TYPE= -DEXT_TUQ_INSTALL=ON \
  -DEXT_TUQ_DOCS=ON >/dev/null
cmake --build "$dir" >/dev/null
files="$(installed "$dir")"
for f in share/doc/ext_tuq/functions.md share/doc/ext_tuq/README.md share/doc/ext_tuq/LICENSE; do
  grep -qx "./$f" <<<"$files" || { echo "EXT_TUQ_DOCS=ON did not install $f" >&2; exit 1; }
done
echo "== nested build: the parent's build type and flags are its own; nothing installed unless asked"
