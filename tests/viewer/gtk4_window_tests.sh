#!/bin/bash
# The window tests on the GTK 4 window. The test program holds GTK 4 and
# WebKitGTK 6.0 only; GTK 3 and WebKitGTK 4.1 are hidden from it in a
# private mount namespace (/dev/null bound over each library file, as
# root), so that the viewer processes its tests start open the GTK 4
# window too, as on a machine without GTK 3.
#   gtk4_window_tests.sh TEST_PROGRAM [GTEST OPTIONS]
# Exit status 77: the machine does not allow the namespace.
set -u
source "$(dirname "$0")/../process/hidden_libraries.sh"
require_unshare
hide_gtk3_window

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_hider
xvfb-run -a -s "-screen 0 1280x1024x24" unshare -m "$work/hide" "$@"
