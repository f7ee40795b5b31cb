#!/usr/bin/env bash
# Makes the Debian package from this build, in a temporary folder, and
# checks its name, its files and its Depends (computed from the programs'
# libraries). Skipped (status 77) where the Debian tools are missing.
#
#   package_test.sh BUILD_FOLDER VERSION
set -euo pipefail
build=$1
version=$2

fail() {
  echo "package test: $*" >&2
  exit 1
}

for tool in dpkg-deb dpkg-shlibdeps dpkg file; do
  command -v "$tool" >/dev/null || { echo "package test: no $tool here; skipped" >&2; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/onebook-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
package="$work/onebook_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { ls "$work" >&2; fail "no $(basename "$package")"; }

[ "$(dpkg-deb -f "$package" Package)" = onebook ] || fail "the package's name"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "the package's version"
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 zlib1g; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends names no $library"
done
# The window's libraries are what its front end loads where they are there:
# recommended, not needed.
recommends=$(dpkg-deb -f "$package" Recommends)
echo "Recommends: $recommends"
for library in libgtk-3-0 libwebkit2gtk-4.1-0; do
  [[ ", $depends," != *", $library"* ]] || fail "Depends names $library"
  [[ ", $recommends," == *", $library,"* ]] || fail "Recommends names no $library"
done
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/onebook ./usr/libexec/onebook/onebook-viewer ./usr/share/man/man1/onebook.1 \
  ./usr/share/doc/onebook/examples/sample/book.ini; do
  grep -q " $file\$" <<<"$contents" || fail "the package holds no $file"
done
echo "package test: passed"
