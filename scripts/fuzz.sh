#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for
# FUZZ_SECONDS seconds (default 30) on a copy of its seed corpus, after
# running it once over every input that broke it before. Any crash, leak,
# sanitizer report, timeout or broken check fails the run; the input that
# caused it is kept in build-fuzz/artifacts/<target>/.
#
# FUZZ_TARGETS="archive te_protocol" limits the run to some targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-30}"
jobs=$(nproc)

run() {
  echo "+ $*" >&2
  "$@"
}

export CC="${FUZZ_CC:-clang-14}" CXX="${FUZZ_CXX:-clang++-14}"
run cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DONEBOOK_FUZZ=ON -DONEBOOK_TESTS=OFF -DONEBOOK_BENCH=OFF -DONEBOOK_VIEWER=OFF >/dev/null
run cmake --build "$build" -j "$jobs" --target onebook_fuzz_targets

# Fuzzing grows the corpus it is given: it gets a scratch copy, so that the
# committed seeds never change under CI.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/onebook-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Every target the build defines, unless some are asked for; each must have
# seeds of its own.
targets=${FUZZ_TARGETS:-$(cat "$build/fuzz_targets.txt")}
failed=()
for target in $targets; do
  if [ ! -d "$root/fuzz/corpus/$target" ] || [ -z "$(ls -A "$root/fuzz/corpus/$target")" ]; then
    echo "fuzz target $target has no seeds in fuzz/corpus/$target/" >&2
    failed+=("$target (no corpus)")
    continue
  fi
  program="$build/bin/fuzz_$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$artifacts"
  # -timeout: one input may take this long; -rss_limit_mb: the whole run
  # may use this much memory. Either counts as a finding.
  options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1)
  dictionary="$root/fuzz/dictionaries/$target.dict"
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")

  regressions="$root/fuzz/regressions/$target"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    mapfile -t inputs < <(find "$regressions" -type f | sort)
    if ! run "$program" "${options[@]}" "${inputs[@]}"; then
      failed+=("$target (regressions)")
    fi
  fi

  corpus="$scratch/$target"
  mkdir -p "$corpus"
  cp -r "$root/fuzz/corpus/$target/." "$corpus/"
  if ! run "$program" "${options[@]}" -max_total_time="$seconds" "$corpus"; then
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzzing: no findings in ${seconds}s per target ($targets)" | tr '\n' ' ' >&2
echo >&2
