# Sourced by the process tests that run a book as on a machine without some
# of the window's libraries: /dev/null is bound over each library file in a
# private mount namespace (`unshare -m`, as root).
#
#   require_unshare          exits 77 (skipped) where the namespace is refused
#   hide_library SONAME      adds the installed file of SONAME to `hidden`;
#                            status 1 when it is not installed
#   hide_gtk3_window         hides GTK 3 and WebKitGTK 4.1, which the GTK 3
#                            window needs and the GTK 4 one does not
#   make_recording_browser   writes $work/browser, which appends the address
#                            it is given to $work/opened
#   make_hider [NAME=VALUE]  writes $work/hide: binds /dev/null over each
#                            hidden file, then runs its arguments with HOME
#                            and XDG_RUNTIME_DIR in $work and the settings given
# They use `work`, the test's own folder.

require_unshare() {
  if ! unshare -m true 2>/dev/null; then
    echo "SKIP: unshare -m is not permitted here (needs root)"
    exit 77
  fi
}

hidden=()
hide_library() {
  local path
  path=$(ldconfig -p | awk -v name="$1" '$1 == name && /x86-64/ { print $NF; exit }')
  [ -n "$path" ] || return 1
  hidden+=("$(readlink -f "$path")")
}

hide_gtk3_window() {
  local soname
  for soname in libgtk-3.so.0 libwebkit2gtk-4.1.so.0; do hide_library "$soname"; done
}

make_recording_browser() {
  cat > "$work/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$work/opened"
SCRIPT
  chmod +x "$work/browser"
}

make_hider() {
  local setting settings=""
  for setting in "$@"; do settings+=" '$setting'"; done
  {
    echo '#!/bin/sh'
    for path in "${hidden[@]}"; do echo "mount --bind /dev/null '$path' || exit 99"; done
    echo "exec env HOME='$work' XDG_RUNTIME_DIR='$work'$settings \"\$@\""
  } > "$work/hide"
  chmod +x "$work/hide"
}
