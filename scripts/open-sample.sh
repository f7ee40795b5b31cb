#!/usr/bin/env bash
# Installs what is missing, builds onebook and the sample book, and shows
# the sample book's contents.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target onebook onebook-stand-in-viewer
"$build/tools/onebook" build "$root/books/sample" -o "$build/sample-book" \
  --viewer "$build/tools/onebook-stand-in-viewer"
echo "Built $build/sample-book. Its contents:"
"$build/tools/onebook" toc "$build/sample-book"
