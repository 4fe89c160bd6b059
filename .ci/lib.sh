# Helpers shared by the stages of .ci/stages (sourced, not run).

# ci_workflow PRESET: configure, build and (if the preset has a test preset)
# test, as `cmake --workflow` does, with warnings as errors: CI holds the
# code to -Werror, the presets a user runs do not.
ci_workflow() {
  local preset=$1
  cmake --preset "$preset" -DEXT_TUQ_WERROR=ON
  cmake --build --preset "$preset"
  if cmake --list-presets=test 2>/dev/null | grep -q "\"$preset\""; then
    ctest --preset "$preset"
  fi
}

# takes_tree STAGE FILE...: this stage works on files another stage built;
# stop with a message naming that stage when one is missing.
takes_tree() {
  local stage=$1 f
  shift
  for f in "$@"; do
    if [ ! -e "$f" ]; then
      echo "== missing $f: this stage takes the tree of stage $stage; run that stage first" >&2
      exit 1
    fi
  done
}

# use_wine: Wine without a display and without its noise (no debug
# channels, no offer to install Mono or Gecko), in a prefix of this
# checkout's own (build/wine-prefix), made on first use.
use_wine() {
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
    [ -f "$WINEPREFIX/system.reg" ] || { echo "the Wine prefix was not created" >&2; exit 1; }
  fi
}
