#!/bin/bash
# A book on a machine with GTK 4 and WebKitGTK 6.0 but without GTK 3 and
# WebKitGTK 4.1, which are hidden from it in a private mount namespace,
# /dev/null bound over each library file, as root: the book opens its own
# window, with the book's title, and shows its first page there.
#   gtk4_window_test.sh ONEBOOK VIEWER
# Exit status 77: the machine does not allow the namespace.
set -u
tool=$1
viewer=$2

source "$(dirname "$0")/hidden_libraries.sh"
require_unshare
hide_gtk3_window

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/source"
printf '[cSettings]\nDATA=0\nhome=index.htm\n[cInfo]\ntitle=Only GTK 4\n' > "$work/source/book.ini"
printf '<html><head><title>The page</title></head><body><p>The first page</p></body></html>\n' \
  > "$work/source/index.htm"
"$tool" build "$work/source" -o "$work/book" --viewer "$viewer" >/dev/null || { echo "FAIL: cannot build the book"; exit 1; }
# A browser that records being opened: it must not be.
make_recording_browser
make_hider "BROWSER=$work/browser"

status=0
fail() { echo "FAIL: $*"; status=1; }

# The first page completes and the window closes itself: status 0.
xvfb-run -a -s "-screen 0 1024x768x24" timeout 60 unshare -m "$work/hide" env ONEBOOK_QUIT_AFTER_FIRST_PAGE=1 \
  "$work/book" >"$work/out" 2>"$work/err"
code=$?
[ $code -eq 0 ] || fail "the first page did not complete in the GTK 4 window: status $code: $(cat "$work/err")"
grep -q 'no window can be shown here' "$work/err" && fail "no window front end loaded: $(cat "$work/err")"
[ -e "$work/opened" ] && fail "the browser was opened: $(cat "$work/opened")"

# The window itself, mapped on the display with the book's title, and the
# process holding GTK 4's library, not GTK 3's.
cat > "$work/look" <<SCRIPT
#!/bin/bash
timeout 60 unshare -m "$work/hide" "$work/book" >"$work/out" 2>"$work/err" &
book=\$!
for _ in \$(seq 300); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Only GTK 4' && break
  sleep 0.1
done
xwininfo -root -tree > "$work/windows" 2>&1
for pid in \$(pgrep -P \$book) \$book; do cat /proc/\$pid/maps; done > "$work/maps" 2>/dev/null
for pid in \$(pgrep -f "$work/book"); do cat /proc/\$pid/maps; done >> "$work/maps" 2>/dev/null
kill \$book 2>/dev/null
wait \$book 2>/dev/null
exit 0
SCRIPT
chmod +x "$work/look"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/look"
grep -q '"Only GTK 4' "$work/windows" || fail "no window titled with the book's title: $(cat "$work/windows") / $(cat "$work/err")"
grep -q 'libgtk-4\.so' "$work/maps" || fail "the window is not GTK 4's"
grep -q 'libgtk-3\.so' "$work/maps" && fail "GTK 3 was loaded although hidden"
exit $status
