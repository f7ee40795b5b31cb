#!/bin/bash
# A book on a machine without the window's libraries: GTK 3 with WebKitGTK
# 4.1, and GTK 4 with WebKitGTK 6.0, are hidden from it in a private mount
# namespace, /dev/null bound over each library file, as root.
#   hidden_window_libraries_test.sh ONEBOOK VIEWER
# Exit status 77: the machine does not allow the namespace.
set -u
tool=$1
viewer=$2

source "$(dirname "$0")/hidden_libraries.sh"
require_unshare
for soname in libgtk-3.so.0 libwebkit2gtk-4.1.so.0; do
  hide_library "$soname" || { echo "SKIP: $soname is not installed, nothing to hide"; exit 77; }
done
# GTK 4's window too, where it is installed: otherwise it would load.
for soname in libgtk-4.so.1 libwebkitgtk-6.0.so.4; do hide_library "$soname"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/source"
printf '<html><head><title>Hidden</title></head><body><p>The first page</p></body></html>\n' > "$work/source/index.htm"
"$tool" build "$work/source" -o "$work/book" --viewer "$viewer" >/dev/null || { echo "FAIL: cannot build the book"; exit 1; }
# The browser the book opens: records the address it was given.
make_recording_browser
# Runs a command with the libraries hidden, inside `unshare -m`.
make_hider

status=0
fail() { echo "FAIL: $*"; status=1; }

# No display: the message names --serve.
timeout 20 unshare -m "$work/hide" env -u DISPLAY -u WAYLAND_DISPLAY "$work/book" >"$work/out" 2>"$work/err"
code=$?
[ $code -eq 1 ] || fail "without a display: status $code"
grep -q -- '--serve' "$work/err" || fail "without a display the message does not name --serve: $(cat "$work/err")"

# A display, but no window can load: the browser is opened on the book's
# loopback address.
xvfb-run -a -s "-screen 0 800x600x24" timeout 20 unshare -m "$work/hide" env BROWSER="$work/browser" "$work/book" \
  >"$work/out" 2>"$work/err"
grep -q 'no window can be shown here' "$work/err" ||
  fail "the window front end loaded with its libraries hidden: $(cat "$work/err")"
if ! grep -Eq '^http://127\.0\.0\.1:[0-9]+/' "$work/opened" 2>/dev/null; then
  fail "the browser was not opened on the loopback address: $(cat "$work/opened" 2>/dev/null) / $(cat "$work/err")"
fi

# --serve needs no display: the address comes on stdout.
timeout 20 unshare -m "$work/hide" env -u DISPLAY -u WAYLAND_DISPLAY "$work/book" --serve >"$work/out" 2>"$work/err" &
serving=$!
for _ in $(seq 100); do
  grep -Eq 'http://127\.0\.0\.1:[0-9]+/' "$work/out" && break
  kill -0 $serving 2>/dev/null || break
  sleep 0.1
done
kill $serving 2>/dev/null
wait $serving 2>/dev/null
if ! grep -Eq 'http://127\.0\.0\.1:[0-9]+/' "$work/out"; then
  fail "--serve without a display printed no loopback address: $(cat "$work/out") / $(cat "$work/err")"
fi
exit $status
