#!/bin/sh
# Writes the three release packages into build/packages:
#
#   ext_tuq-VERSION-Linux-x86_64.tar.gz   any prefix (lib/, share/doc/ext_tuq)
#   ext-tuq_VERSION_amd64.deb             Debian layout under /usr
#   ext_tuq-VERSION-win64.zip             MinGW-w64 cross build
#
# and on request the Linux aarch64 ones (cross-built with GCC and the
# portable functions; cmake/presets/cross.json), tgz-aarch64 and
# deb-aarch64: ext_tuq-VERSION-Linux-aarch64.tar.gz, ext-tuq_VERSION_arm64.deb.
#
# Each is a workflow preset of cmake/presets/release.json (configure, build,
# CPack); the build directories are build/release, build/deb and
# build/windows-release. Needs: cmake, ninja, g++, help2man, dpkg-dev (for
# dpkg-shlibdeps), file, g++-mingw-w64-x86-64.
#
#   tools/make-packages.sh            all three
#   tools/make-packages.sh tgz deb    only these
set -eu
cd "$(dirname "$0")/.."

[ $# -gt 0 ] || set -- tgz deb zip
for kind in "$@"; do
  case "$kind" in
    tgz | deb | zip | tgz-aarch64 | deb-aarch64) ;;
    *) echo "make-packages: unknown package '$kind' (tgz, deb, zip, tgz-aarch64, deb-aarch64)" >&2; exit 2 ;;
  esac
done

mkdir -p build/packages
for kind in "$@"; do
  echo "== package: $kind"
  cmake --workflow --preset "package-$kind"
done
rm -rf build/packages/_CPack_Packages
echo "== packages in build/packages:"
ls -l build/packages
