# Sourced by the sanitizer and fuzz stages: makes sure clang, its sanitizer
# runtimes (ASan, UBSan, TSan, libFuzzer) and the build tools are installed,
# by Debian package name.
need_clang() {
  local need=()
  command -v cmake >/dev/null || need+=(cmake)
  command -v ninja >/dev/null || need+=(ninja-build)
  command -v clang >/dev/null || need+=(clang)
  command -v clang++ >/dev/null || need+=(clang)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  local rt=""
  if command -v clang++ >/dev/null; then rt="$(clang++ --print-runtime-dir 2>/dev/null || true)"; fi
  local lib
  for lib in asan ubsan_standalone tsan fuzzer; do
    if [ -z "$rt" ] || [ ! -f "$rt/libclang_rt.$lib-x86_64.a" ]; then
      # The runtimes of the default clang (14 on Debian 12).
      local ver
      ver="$( (clang --version 2>/dev/null || true) | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1)"
      need+=("libclang-rt-${ver:-14}-dev")
      [ -n "$ver" ] || need+=(clang-14)
      break
    fi
  done
  if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}"
  fi
}
