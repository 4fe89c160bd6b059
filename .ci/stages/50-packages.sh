#!/usr/bin/env bash
# The release packages as a user gets them: tools/make-packages.sh writes the
# .tar.gz, the .deb and the win64 .zip; then
#   - one version everywhere: the installed header, the tool, the package
#     names and CHANGELOG.md's newest entry;
#   - the .deb passes lintian (no errors; the warnings kept are listed
#     below), its dependencies resolve (apt-get --simulate), and unpacked
#     into a temporary root the tool, a call, the man page, the completion
#     and a consumer built against the installed files all work; its
#     pkg-config file gives plain /usr paths;
#   - in each package every relative link of the installed pages resolves;
#   - the .tar.gz unpacked anywhere: the tool finds its library;
#   - the .zip unpacked into an empty directory: under Wine, ext-tuq.exe
#     --version and a call with nothing but ext_tuq.dll beside it, and the
#     version resources of both hold the version.
# Takes: nothing. Builds build/release, build/deb and build/windows-release.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# The tools (help2man, lintian, dpkg-dev, file, man-db, MinGW-w64, Wine) are
# in .ci/packages.
start=$(date +%s)
tools/make-packages.sh
version="$(sed -n 's/^project(ext_tuq VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
arch="$(dpkg --print-architecture)"
tgz="$PWD/build/packages/ext_tuq-$version-Linux-x86_64.tar.gz"
deb="$PWD/build/packages/ext-tuq_${version}_$arch.deb"
zip="$PWD/build/packages/ext_tuq-$version-win64.zip"
for p in "$tgz" "$deb" "$zip"; do
  [ -f "$p" ] || { echo "no package $p" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "== packages: $*" >&2; exit 1; }
# The library file that `ext-tuq --version` (output in $1) loaded, resolved.
loaded_library() {
  local line
  line="$(grep '^library: ' <<<"$1" | sed 's/^library: //; s/ (.*)$//')"
  readlink -f "$line"
}

# ---- .deb -----------------------------------------------------------------------
# lintian: no errors, and no warning but these, which the single package
# holding library, headers and tool brings with it:
#   package-name-doesnt-match-sonames   Debian would split it into
#       libext-tuq1, libext-tuq-dev and ext-tuq; one package keeps the
#       library, the tool that loads it and the header a host needs together.
#   link-to-shared-library-in-wrong-package   libext_tuq.so, the name hosts
#       load by path (and the tool's default), is in the same package.
#   maintscript-calls-ldconfig (postinst, postrm)   CPack writes these two
#       scripts for every package with a library under /usr/lib; the
#       package's ldconfig trigger does the work, the calls are redundant.
#   embedded-javascript-library   the HTML site keeps Sphinx's own search
#       and page scripts beside its pages, so that the same site works from
#       the .tar.gz and when the doc directory is copied elsewhere.
echo "== lintian $deb"
status=0
lintian --fail-on error,warning \
  --suppress-tags package-name-doesnt-match-sonames,link-to-shared-library-in-wrong-package,maintscript-calls-ldconfig,embedded-javascript-library \
  "$deb" >"$work/lintian.txt" 2>&1 || status=$?
grep -v "running with root privileges" "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings not listed above"

# The dependencies dpkg-shlibdeps found resolve on this system.
apt-get install --simulate -qq "$deb" >/dev/null || fail "the .deb's dependencies do not resolve"

root="$work/deb-root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
libdir="$usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)"
# The HTML site in a package's doc directory, when the release presets build
# it (the html target): its pages there, and every internal link resolving.
check_site() {  # package label, doc directory
  if grep -q '"html"' cmake/presets/release.json; then
    for page in index.html functions.html site/api.html; do
      [ -f "$2/html/$page" ] || fail "$1 has no html/$page in its doc directory"
    done
    /usr/bin/python3 docs/site/check_links.py "$2/html" || fail "$1: the site's links do not resolve"
  fi
}
check_site .deb "$usr/share/doc/ext-tuq"
for f in "$usr/share/doc/ext-tuq/copyright" "$usr/share/doc/ext-tuq/changelog.gz" \
         "$usr/share/doc/ext-tuq/functions.md" "$usr/share/man/man1/ext-tuq.1.gz" \
         "$usr/share/bash-completion/completions/ext-tuq" "$usr/include/ext_tuq_version.h" \
         "$usr/include/ext_tuq_exports.h"; do
  [ -f "$f" ] || fail ".deb has no ${f#"$root"}"
done

out="$("$usr/bin/ext-tuq" --version)"
echo "$out"
[ "$(loaded_library "$out")" = "$(readlink -f "$libdir/libext_tuq.so.$version")" ] \
  || fail "the installed tool does not load the installed library"
out="$("$usr/bin/ext-tuq" MPUK_ 5 3 80 50 8)"
echo "$out"
grep -q "q1 = 11.4155239414" <<<"$out" || fail "the installed tool's call printed the wrong q1"

MANPATH="$usr/share/man" MANWIDTH=80 man -P cat ext-tuq >"$work/man.txt" 2>/dev/null \
  || fail "man ext-tuq failed"
grep -q -- "--version" "$work/man.txt" && grep -q "ext-tuq $version" "$work/man.txt" \
  || fail "man ext-tuq lacks the options or the version"
echo "== man ext-tuq: $(wc -l <"$work/man.txt") lines"

bash tests/release/man_test.sh "$usr/share/man/man1/ext-tuq.1.gz"
bash tests/release/doc_links_test.sh "$usr/share/doc/ext-tuq"
bash tests/release/completion_test.sh "$usr/share/bash-completion/completions/ext-tuq"

# A host built against the installed files: find_package(ext_tuq) under the
# unpacked /usr, run with the installed library.
cmake -S tests/consumer -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$work/consumer" >/dev/null
readelf -d "$work/consumer/ext_tuq_consumer" | grep -q "NEEDED.*\[libext_tuq.so.${version%%.*}\]" \
  || fail "the consumer does not need libext_tuq.so.${version%%.*}"
out="$(LD_LIBRARY_PATH="$libdir" "$work/consumer/ext_tuq_consumer")"
echo "$out"
grep -qx "ext_tuq $version" <<<"$out" || fail "the consumer saw another version"

# pkg-config from the .deb: the plain installed paths.
for v in prefix=/usr includedir=/usr/include "libdir=${libdir#"$root"}"; do
  got="$(PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config --variable="${v%%=*}" ext_tuq)"
  [ "$got" = "${v#*=}" ] || fail "the .deb's ext_tuq.pc gives ${v%%=*} $got, not ${v#*=}"
done

# ---- .tar.gz ----------------------------------------------------------------------
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
top="$work/tgz/ext_tuq-$version-Linux-x86_64"
out="$("$top/bin/ext-tuq" --version)"
echo "$out"
[ "$(loaded_library "$out")" = "$(readlink -f "$top/lib/libext_tuq.so.$version")" ] \
  || fail "the tool of the .tar.gz does not load its own library"
bash tests/release/doc_links_test.sh "$top/share/doc/ext_tuq"
check_site .tar.gz "$top/share/doc/ext_tuq"

# ---- one version everywhere -------------------------------------------------------------
cmake -DHEADER="$usr/include/ext_tuq_version.h" -DCHANGELOG=CHANGELOG.md \
      -DTOOL="$usr/bin/ext-tuq" -DPKGCONFIG="$libdir/pkgconfig/ext_tuq.pc" \
      "-DPACKAGES=$tgz;$deb;$zip" -P tests/release/check_version.cmake

# ---- .zip under Wine --------------------------------------------------------------------
use_wine

mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
win="$work/zip/ext_tuq-$version-win64"
for f in bin/ext_tuq.dll bin/ext-tuq.exe include/ext_tuq.h include/ext_tuq_version.h \
         include/ext_tuq_exports.h \
         lib/ext_tuq.def lib/libext_tuq.dll.a share/doc/ext_tuq/functions.md \
         share/doc/ext_tuq/LICENSE share/doc/ext_tuq/CHANGELOG.md README-Windows.txt; do
  [ -f "$win/$f" ] || fail ".zip has no $f"
done
bash tests/release/doc_links_test.sh "$win/share/doc/ext_tuq"
check_site .zip "$win/share/doc/ext_tuq"
[ "$(ls "$win/bin")" = "$(printf 'ext-tuq.exe\next_tuq.dll')" ] \
  || fail "bin/ holds more than ext-tuq.exe and ext_tuq.dll: $(ls "$win/bin" | xargs)"
out="$(cd "$win/bin" && wine ./ext-tuq.exe --version | tr -d '\r')"
echo "$out"
grep -qxE "ext-tuq $version(-dev.*)?" <<<"$(head -n1 <<<"$out")" || fail "ext-tuq.exe --version: $out"
grep -q "ext_tuq.dll" <<<"$out" || fail "ext-tuq.exe did not load ext_tuq.dll"
grep -q '^library: [^/]*$' <<<"$out" || fail "ext-tuq.exe --version mixes path separators: $out"
out="$(cd "$win/bin" && wine ./ext-tuq.exe MPUK_ 5 3 80 50 8 | tr -d '\r')"
echo "$out"
grep -q "q1 = 11.4155239414" <<<"$out" || fail "ext-tuq.exe's call printed the wrong q1"
for image in ext_tuq.dll ext-tuq.exe; do
  cmake -DIMAGE="$win/bin/$image" -DVERSION="$version" -P tests/release/check_version_resource.cmake
done

echo "== packages: $(( $(date +%s) - start )) s for three packages and their checks"
