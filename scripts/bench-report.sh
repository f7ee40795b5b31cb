#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/), runs them all and prints
# a table: each of the project's figures next to the reference algorithm's
# figure from the same run, their ratio and the target where there is one.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=lookup).
# The raw results stay in build-bench/bench-results.json and, for the
# viewer's start-up and memory, build-bench/viewer-results.json.
#
# The viewer's rows need GTK, WebKitGTK and an X server (Xvfb when no
# DISPLAY is set) and take about a minute; ONEBOOK_BENCH_VIEWER=0 leaves
# them out and builds without the viewer.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
results="$build/bench-results.json"
viewer_results="$build/viewer-results.json"
with_viewer=${ONEBOOK_BENCH_VIEWER:-1}

# The tests are not needed to measure; the viewer only for its own rows.
viewer_option=ON
targets=(onebook_bench)
if [[ "$with_viewer" == 1 ]]; then
  targets+=(viewer_start_programs)
else
  viewer_option=OFF
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DONEBOOK_BENCH=ON \
  -DONEBOOK_TESTS=OFF -DONEBOOK_VIEWER="$viewer_option" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j2

"$build/bin/onebook_bench" --benchmark_out="$results" --benchmark_out_format=json "$@"

tables=("$results")
if [[ "$with_viewer" == 1 ]]; then
  measure=(python3 "$root/bench/viewer_start/measure_viewer_start.py" --bin "$build/bin" --out "$viewer_results")
  # The GTK 4 window, where GTK 3 can be hidden from it (as root).
  if unshare -m true 2>/dev/null; then measure+=(--gtk4); fi
  # One X server for the whole measurement, started before the clock runs.
  if [[ -z "${DISPLAY:-}" ]]; then
    measure=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${measure[@]}")
  fi
  "${measure[@]}"
  tables+=("$viewer_results")
fi
python3 "$root/bench/bench_table.py" "${tables[@]}"
