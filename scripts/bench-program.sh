#!/usr/bin/env bash
# shellcheck disable=SC2154 # r_NAME: set by report, in scripts/bench-common.sh
# The whole-program figures: the built binary run headless with its answers
# typed in, on the virtual and on the real clock.
#
#   scripts/bench-program.sh [VGAPAN [RUN_PROGRAM]]
#
# VGAPAN defaults to build/vgapan, RUN_PROGRAM (bench/run_program.cpp, built
# by the bench preset) to build-bench/bench/run_program. Frames per
# CPU-second are the frames over the user + system time the process takes
# from the mode answer to its exit; the median of five runs (or of
# VGAPAN_BENCH_REPEATS where that is 1, or 5 or more).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/bench-common.sh
. scripts/bench-common.sh
vgapan=${1:-build/vgapan}
run=${2:-build-bench/bench/run_program}
for f in "$vgapan" "$run"; do
  [ -x "$f" ] || { echo "bench-program: $f is not built" >&2; exit 1; }
done
frames=50000
mode_names=(- 0Dh 10h 12h)

# Cheap enough for five runs; every setting is run once a round, so that a
# busy spell of the machine falls on all of them alike.
runs=$((repeats > 1 && repeats < 5 ? 5 : repeats))
echo "== Headless, virtual clock, $frames frames: frames per CPU-second (median of $runs) =="
declare -A rates=()
for _ in $(seq "$runs"); do
  for slugs in 6 20; do
    for mode in 1 2 3; do
      report < <("$run" --answers="$(answers "$slugs" "$mode")" --hold-last --timeout=120 -- \
        "$vgapan" --display=none --clock=virtual --frames=$frames --seed=1)
      [ "$r_exit_code" = 0 ] || { echo "bench-program: exit code $r_exit_code" >&2; exit 1; }
      rates[$slugs.$mode]+=" $(awk -v f=$frames -v ms="$r_answer_cpu_ms" 'BEGIN { printf "%.0f", f / (ms / 1000) }')"
    done
  done
done
for slugs in 6 20; do
  for mode in 1 2 3; do
    # shellcheck disable=SC2086 # the runs, one word each
    rate=$(median ${rates[$slugs.$mode]})
    # shellcheck disable=SC2086
    awk -v m="${mode_names[$mode]}" -v s="$slugs" -v r="$rate" -v runs="$(runs_list 0 ${rates[$slugs.$mode]})" 'BEGIN {
      printf "mode %s, %2d slugs  %7.0f frames per CPU-second, %5.1f us per frame   (%s)\n",
        m, s, r, 1e6 / r, runs }'
    summary "headless_${slugs}_${mode_names[$mode]}" "$rate"
  done
done
echo "peak resident memory of the last run: $r_max_rss_kb KiB"

echo
echo "== Headless, default clock (virtual): 20 slugs, --frames=10000 =="
report < <("$run" --answers="$(answers 20 '')" --timeout=120 -- \
  "$vgapan" --display=none --frames=10000 --seed=1)
echo "wall time          ${r_wall_ms} ms (exit code ${r_exit_code})"

# The mode set starts a display frame at its first displayed line. The main
# sequence's own SETVIEWPOSITION waits for the retrace of that frame; demo
# frame k then waits for the retrace of display frame k + 1, which ends 414
# of its 449 lines in. So N demo frames end (N + 414/449) frames after the
# mode answer, whatever the host, if the clock keeps time.
for slugs in 6 20; do
  echo
  echo "== Real clock, mode 0Dh, $slugs slugs: 700 frames =="
  report < <("$run" --answers="$(answers "$slugs" '')" --hold-last --timeout=120 -- \
    "$vgapan" --display=none --clock=real --frames=700 --seed=1)
  awk -v ms="$r_answer_to_exit_ms" -v cpu="$r_cpu_percent" 'BEGIN {
    hz = 25175000 / (800 * 449)
    ideal = (700 + 414 / 449) / hz * 1000
    printf "mode answer to exit %.1f ms; 700 frames at %.3f Hz end after %.1f ms: %+.3f %% (target within 0.2 %%)\n",
      ms, hz, ideal, (ms - ideal) / ideal * 100
    printf "CPU time           %.2f %% of the wall time (target < 2 %%)\n", cpu }'
done

echo
echo "== Real clock, mode 0Dh: start-up =="
report < <("$run" --answers="$(answers '' '')" --hold-last --timeout=120 -- \
  "$vgapan" --display=none --clock=real --frames=1 --seed=1)
awk -v prompt="$r_first_prompt_ms" -v ms="$r_answer_to_exit_ms" 'BEGIN {
  hz = 25175000 / (800 * 449)
  printf "start to first prompt          %.1f ms\n", prompt
  printf "mode answer to the end of the first demo frame %.1f ms (%.1f ms of it the emulated display)\n",
    ms, (1 + 414 / 449) / hz * 1000 }'
