#!/usr/bin/env bash
# The whole-program figures: the built binary run headless with its answers
# typed in, on the virtual and on the real clock.
#
#   scripts/bench-program.sh [VGAPAN [RUN_PROGRAM]]
#
# VGAPAN defaults to build/vgapan, RUN_PROGRAM (bench/run_program.cpp, built
# by the bench preset) to build-bench/bench/run_program.
set -euo pipefail
cd "$(dirname "$0")/.."
vgapan=${1:-build/vgapan}
run=${2:-build-bench/bench/run_program}
for f in "$vgapan" "$run"; do
  [ -x "$f" ] || { echo "bench-program: $f is not built" >&2; exit 1; }
done

# The dialogue's answers: all defaults (6 slugs, mode 0Dh) but the slugs and
# the mode. Questions: step, width, height, sections, slugs, traces, mode.
answers() { printf '\\n\\n\\n\\n%s\\n\\n%s\\n' "$1" "$2"; }

# name=value lines of one run_program report, as shell variables r_NAME.
report() {
  local line
  while IFS= read -r line; do eval "r_${line%%=*}='${line#*=}'"; done
}

echo "== Headless, virtual clock: 20 slugs, 100000 frames =="
report < <("$run" --answers="$(answers 20 '')" --hold-last -- \
  "$vgapan" --display=none --clock=virtual --frames=100000 --seed=1)
awk -v ms="$r_answer_to_exit_ms" -v rss="$r_max_rss_kb" -v wall="$r_wall_ms" 'BEGIN {
  printf "frames per second  %.0f   (target >= 20000)\n", 100000 / (ms / 1000)
  printf "whole run          %.0f ms, peak resident memory %d KiB\n", wall, rss }'

echo
echo "== Headless, default clock (virtual): 20 slugs, --frames=10000 =="
report < <("$run" --answers="$(answers 20 '')" -- "$vgapan" --display=none --frames=10000 --seed=1)
echo "wall time          ${r_wall_ms} ms (exit code ${r_exit_code})"

echo
echo "== One whole frame at the default sizes, virtual clock (20000 frames each) =="
for mode in 1 2 3; do
  for slugs in 6 20; do
    report < <("$run" --answers="$(answers "$slugs" "$mode")" --hold-last -- \
      "$vgapan" --display=none --clock=virtual --frames=20000 --seed=1)
    awk -v ms="$r_answer_to_exit_ms" -v m="$mode" -v s="$slugs" 'BEGIN {
      split("0Dh 10h 12h", name, " ")
      printf "mode %s, %2d slugs  %6.1f us per frame\n", name[m], s, ms * 1000 / 20000 }'
  done
done

# The mode set starts a display frame at its first displayed line. The main
# sequence's own SETVIEWPOSITION waits for the retrace of that frame; demo
# frame k then waits for the retrace of display frame k + 1, which ends 414
# of its 449 lines in. So N demo frames end (N + 414/449) frames after the
# mode answer, whatever the host, if the clock keeps time.
for slugs in 6 20; do
  echo
  echo "== Real clock, mode 0Dh, $slugs slugs: 700 frames =="
  report < <("$run" --answers="$(answers "$slugs" '')" --hold-last -- \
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
report < <("$run" --answers="$(answers '' '')" --hold-last -- \
  "$vgapan" --display=none --clock=real --frames=1 --seed=1)
awk -v prompt="$r_first_prompt_ms" -v ms="$r_answer_to_exit_ms" 'BEGIN {
  hz = 25175000 / (800 * 449)
  printf "start to first prompt          %.1f ms\n", prompt
  printf "mode answer to the end of the first demo frame %.1f ms (%.1f ms of it the emulated display)\n",
    ms, (1 + 414 / 449) / hz * 1000 }'
