#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/), runs them all and prints
# a table: each of the project's figures next to the reference algorithm's
# figure from the same run, their ratio and the target where there is one.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=lookup).
# The raw results stay in build-bench/bench-results.json.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
results="$build/bench-results.json"

# Neither the tests nor the window viewer are needed to measure the core.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DONEBOOK_BENCH=ON \
  -DONEBOOK_TESTS=OFF -DONEBOOK_VIEWER=OFF >/dev/null
cmake --build "$build" --target onebook_bench -j2

program="$build/bin/onebook_bench"

"$program" --benchmark_out="$results" --benchmark_out_format=json "$@"
python3 "$root/bench/bench_table.py" "$results"
