#!/usr/bin/env bash
# Windows: cross-build ext_tuq.dll and ext-tuq.exe with MinGW-w64 and run the
# Windows test suite, the export-directory check and the host tool under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Wine without a display and without its noise: no debug channels, no offer
# to install Mono or Gecko, a prefix of this build's own.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wine-prefix}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  if command -v wineboot >/dev/null; then
    wineboot -i >/dev/null 2>&1 || true
  else
    wine wineboot -i >/dev/null 2>&1 || true
  fi
  wineserver -w 2>/dev/null || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "Wine prefix was not created" >&2; exit 1; }
fi

start=$(date +%s)
cmake --workflow --preset windows-test
echo "== Windows stage: $(( $(date +%s) - start )) s for build and tests"

# The DLL against the Linux library on the reproducibility corpus (for
# information: another mathematical library and C runtime).
if [ -x build/dev/ext_tuq_corpus ]; then
  mkdir -p build/repro
  wine build/windows/ext_tuq_corpus.exe build/windows/ext_tuq.dll --dump build/repro/wine.txt >/dev/null
  build/dev/ext_tuq_corpus build/dev/libext_tuq.so --dump build/repro/linux.txt >/dev/null
  echo "== ext_tuq.dll under Wine against libext_tuq.so"
  build/dev/ext_tuq_corpus --compare build/repro/wine.txt build/repro/linux.txt | sed -n '1,12p' || true
  rm -f build/repro/wine.txt build/repro/linux.txt
fi
