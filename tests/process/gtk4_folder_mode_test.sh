#!/bin/bash
# A book in book-folder mode on a machine with GTK 4 and WebKitGTK 6.0 only
# (GTK 3 and WebKitGTK 4.1 hidden as in gtk4_window_test.sh): the page,
# loaded as a file from the book folder by a page process in WebKit's
# sandbox, gets its style sheet and its picture. The page itself looks,
# and closes the viewer by its EXIT# command only when both are there. The
# book folder is gone afterwards.
#   gtk4_folder_mode_test.sh ONEBOOK VIEWER
# Exit status 77: the machine does not allow the namespace.
set -u
tool=$1
viewer=$2

source "$(dirname "$0")/hidden_libraries.sh"
require_unshare
hide_gtk3_window

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/source" "$work/source/images" "$work/tmp"
printf '[cSettings]\nDATA=000000000000000001\nhome=index.htm\n[cInfo]\ntitle=Folder on GTK 4\n' \
  > "$work/source/book.ini"
printf 'body { background-color: rgb(0, 128, 0); color: rgb(1, 2, 3); }\n' > "$work/source/style.css"
# A 2 x 1 PNG picture.
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00{@\xe8\xdd\x00\x00\x00\rIDATx\x9cc\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff\xe2#\x9eY\x00\x00\x00\x00IEND\xaeB`\x82' \
  > "$work/source/images/pic.png"
cat > "$work/source/index.htm" <<'PAGE'
<html><head><title>The page</title><link rel="stylesheet" href="Style.css"></head>
<body><p>Styled from the book folder</p><img id="pic" src="images/pic.png" width="200" height="100">
<script>
window.addEventListener('load', function () {
  var styled = getComputedStyle(document.body).color == 'rgb(1, 2, 3)';
  var pictured = document.getElementById('pic').naturalWidth == 2;
  if (styled && pictured) setTimeout(function () { location.href = 'index.htm#DO#EXIT#'; }, 300);
});
</script></body></html>
PAGE
"$tool" build "$work/source" -o "$work/book" --viewer "$viewer" >/dev/null || { echo "FAIL: cannot build the book"; exit 1; }
make_hider "TMPDIR=$work/tmp"

status=0
fail() { echo "FAIL: $*"; status=1; }

xvfb-run -a -s "-screen 0 1024x768x24" timeout 60 unshare -m "$work/hide" "$work/book" >"$work/out" 2>"$work/err"
code=$?
grep -q 'no window can be shown here' "$work/err" && fail "no window front end loaded: $(cat "$work/err")"
[ $code -eq 124 ] && fail "the page never saw its style sheet and picture: $(cat "$work/err")"
[ $code -eq 0 ] || [ $code -eq 124 ] || fail "the viewer ended with status $code: $(cat "$work/err")"
left=$(ls -A "$work/tmp")
[ -z "$left" ] || fail "left in the temporary folder: $left"
exit $status
