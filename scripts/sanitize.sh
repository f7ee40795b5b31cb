#!/usr/bin/env bash
# Builds the unit tests (and the onebook program the command-line tests run)
# with AddressSanitizer and UndefinedBehaviorSanitizer, and runs them. Any
# report from either sanitizer aborts the test that caused it, so the run
# fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
jobs=$(nproc)

# Leaks count as findings too; stop at the first report of each kind.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run() {
  echo "+ $*" >&2
  "$@"
}

run cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DONEBOOK_SANITIZE=ON -DONEBOOK_VIEWER=OFF -DONEBOOK_BENCH=OFF -DONEBOOK_TESTS=ON >/dev/null
run cmake --build "$build" -j "$jobs" --target onebook_core_tests onebook
cd "$build"
run ctest --output-on-failure -j "$jobs"
