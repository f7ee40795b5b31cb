#!/usr/bin/env bash
# Installs what is missing, builds onebook, builds the sample book around
# the viewer and opens it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target onebook onebook-lean-viewer
"$build/bin/onebook" build "$root/books/sample" -o "$build/sample-book"
echo "Built $build/sample-book; opening it."
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: opening it on a virtual one (xvfb-run) instead." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/sample-book"
fi
exec "$build/sample-book"
