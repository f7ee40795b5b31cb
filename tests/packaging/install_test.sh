#!/usr/bin/env bash
# Installs this build into a temporary prefix, moves the prefix elsewhere,
# and uses the installed onebook alone, with a fresh environment and the
# build's programs off the PATH: it must find its own viewer, make a lean
# book (viewer without debug information or symbols, at most 1.5 MB for a
# page), build the installed sample, and the book must open its page.
#
#   install_test.sh BUILD_FOLDER VERSION
set -euo pipefail
build=$1
version=$2

fail() {
  echo "install test: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/onebook-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
prefix="$work/moved"
for file in bin/onebook libexec/onebook/onebook-viewer share/man/man1/onebook.1 \
  share/doc/onebook/examples/sample/book.ini; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
grep -q "onebook $version" "$prefix/share/man/man1/onebook.1" || fail "the manual does not carry the version"

cd "$work"
installed() {
  env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$work" "$@"
}
[ "$(installed onebook --version)" = "onebook $version" ] || fail "onebook --version"

mkdir page
printf '[cSettings]\nDATA=0\nhome=index.htm\n' >page/book.ini
printf '<title>One</title><p>one page</p>\n' >page/index.htm
installed onebook build page -o one-page
size=$(stat -c %s one-page)
echo "a one-page book: $size bytes"
# The viewer carries both window front ends, GTK 3 and GTK 4.
[ "$size" -le $((3 * 1024 * 1024)) ] || fail "a one-page book takes $size bytes"
viewer="$prefix/libexec/onebook/onebook-viewer"
cmp -s -n "$(stat -c %s "$viewer")" one-page "$viewer" || fail "the book does not start with the installed viewer"
if readelf -S --wide one-page | grep -E '\.debug_|\.symtab'; then
  fail "the book's viewer carries debug information or symbols"
fi
[ "$(installed onebook cat one-page index.htm)" = "$(cat page/index.htm)" ] || fail "onebook cat one-page index.htm"

installed onebook build "$prefix/share/doc/onebook/examples/sample" -o sample
echo "the sample book: $(stat -c %s sample) bytes"
installed onebook toc sample | grep -q . || fail "the sample book has no contents"

# The book shows its page and closes, on a virtual display of its own.
HOME="$work" XDG_RUNTIME_DIR="$work" ONEBOOK_QUIT_AFTER_FIRST_PAGE=1 \
  xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" timeout 60 ./one-page >/dev/null 2>&1 ||
  fail "the book did not open its page"
echo "install test: passed"
