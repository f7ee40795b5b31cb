#!/usr/bin/env bash
# Installs what is missing, builds onebook and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && ctest --output-on-failure -j "$(nproc)")

# The core's tests again under AddressSanitizer and UBSan, then every fuzz
# target for a bounded time; any finding fails the run.
"$root/scripts/sanitize.sh"
"$root/scripts/fuzz.sh"
