#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`) and runs each for a bounded
# time, seeded from fuzz/corpus/<target>/ (the regression inputs there run
# first). Fails on any finding; prints the executions each target reached.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 60; TARGET is dialogue, conversion or
# drawing (default: all three). BUILD_DIR overrides the preset's build
# directory. New inputs found go to BUILD_DIR/fuzz-work/<target>, findings to
# BUILD_DIR/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(dialogue conversion drawing)
case $seconds in '' | *[!0-9]*) echo "fuzz.sh: '$seconds' is not a number of seconds" >&2; exit 2 ;; esac

build=${BUILD_DIR:-build-fuzz}
scripts/setup.sh test
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

findings="$build/fuzz-findings"
mkdir -p "$findings"
failed=()
for t in "${targets[@]}"; do
  work="$build/fuzz-work/$t"
  mkdir -p "$work"
  log="$build/fuzz-$t.log"
  status=0
  "$build/fuzz/${t}_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/$t-" "$work" "fuzz/corpus/$t" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -ne 0 ]; then
    failed+=("$t")
    echo "$t: FINDING after ${runs:-?} executions (exit $status); see $log" >&2
    grep -aE 'fuzz check failed|ERROR: |SUMMARY|Test unit written' "$log" | head -5 >&2 || true
  else
    echo "$t: ${runs:-?} executions in ${seconds} s, no finding"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]}" >&2
  exit 1
fi
