#!/usr/bin/env bash
# Every figure in one run: sets up, builds the bench preset, runs each
# benchmark program, the growth of a frame's cost with slugs and size, and
# the whole-program pieces (headless, terminal, window, page), then ends
# with one summary of the figures beside their goals.
#
#   scripts/bench.sh [--quick] [BENCHMARK_ARGUMENTS...]
#
# --quick runs each noisy figure once instead of three times, each
# benchmark program once instead of five times, and leaves out the growth
# table. Other arguments go to every benchmark program (for example
# --benchmark_filter=Xrgb). The build goes to build-bench/, or to
# $VGAPAN_BENCH_DIR if that is set. Each piece runs alone too:
# scripts/bench-program.sh, bench-terminal.sh, bench-host.sh, bench-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=
if [ "${1:-}" = --quick ]; then
  quick=1
  shift
fi
dir=${VGAPAN_BENCH_DIR:-build-bench}
started=$(date +%s)
scripts/setup.sh test
cmake --preset bench -B "$dir" >/dev/null
cmake --build "$dir" >/dev/null

summary_file=$(mktemp)
trap 'rm -f "$summary_file"' EXIT
export VGAPAN_BENCH_SUMMARY=$summary_file
export VGAPAN_BENCH_REPEATS=${VGAPAN_BENCH_REPEATS:-$([ -n "$quick" ] && echo 1 || echo 3)}
export RUN_PROGRAM=$dir/bench/run_program

echo "=== machine"
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# Repeated, and the median taken, so that a busy machine disturbs less.
repetitions=5
[ -n "$quick" ] && repetitions=1
defaults=("--benchmark_repetitions=$repetitions" --benchmark_report_aggregates_only=true)
for b in scanout_bench demo_frame_bench program_alone_bench routines_bench host_window_bench \
  terminal_pixels_bench; do
  [ -x "$dir/bench/$b" ] || continue
  echo "=== $b"
  "$dir/bench/$b" "${defaults[@]}" "$@"
  echo
done
if [ -z "$quick" ] && [ -x "$dir/bench/growth_bench" ]; then
  echo "=== growth_bench: a frame's cost by slugs and slug size"
  "$dir/bench/growth_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
  echo
fi

# A piece that fails leaves its figures out of the summary, not the others.
failed=()
piece() {
  local name=$1
  shift
  echo "=== $name"
  "$@" || failed+=("$name")
  echo
}
piece "whole program, headless" scripts/bench-program.sh "$dir/vgapan" "$RUN_PROGRAM"
piece "terminal" scripts/bench-terminal.sh "$dir/vgapan" "$RUN_PROGRAM"
piece "window" scripts/bench-host.sh "$dir/vgapan"
piece "page" scripts/bench-web.sh

# The summary: each figure beside its limit or goal, and whether it is met.
# The "measured on main earlier" column is what the table was drawn up
# from; "keep" goals are judged against what this script measured on that
# tree (the terminal's half blocks: 47.4 KB/s and 2.9 to 3.0 % of a core on
# a shared machine), with a tenth more allowed for the noise.
awk -v repeats="$VGAPAN_BENCH_REPEATS" '
  { v[$1] = $2 }
  function has(k) { return (k in v) && v[k] != "" }
  function k(x) { return sprintf("%.1fk", x / 1000) }
  function verdict(ok) { return ok ? "met" : "**not met**" }
  function row(figure, measured, earlier, goal, met) {
    printf "| %s | %s | %s | %s | %s |\n", figure, measured, earlier, goal, met
  }
  function rates(n, goal, earlier,   m, missed, text, name, figure) {
    split("0Dh 10h 12h", name, " ")
    figure = "headless frames per CPU-second, " (n == 6 ? "default answers (6 slugs)" : "20 slugs") ": 0Dh / 10h / 12h"
    missed = ""; text = ""
    for (m = 1; m <= 3; m++) {
      if (!has("headless_" n "_" name[m])) { row(figure, "not measured", earlier, "", ""); return }
      text = text (m > 1 ? " / " : "") k(v["headless_" n "_" name[m]])
      if (v["headless_" n "_" name[m]] < goal) missed = missed (missed == "" ? "" : ", ") name[m]
    }
    row(figure, text, earlier, sprintf("≥ %d,000 in every mode", goal / 1000),
        missed == "" ? "met" : "**not met** (" missed ")")
  }
  END {
    print ""
    print "| figure | measured now | measured on main earlier | limit / goal | met |"
    print "|---|---|---|---|---|"
    rates(6, 100000, "85k / 46k / 36k")
    rates(20, 50000, "37.7k / 27.4k / 23.6k")

    t = "terminal, pty 120 × 40, 10 × 20-pixel cells, 420 frames"
    if (has("terminal_blocks_kBps")) {
      b = v["terminal_blocks_kBps"]; bc = v["terminal_blocks_cpu"]
      row(t ": half blocks", sprintf("%.1f KB/s, %.2f %% of a core", b, bc), "38 KB/s, 1.5–1.7 %",
          "keep: ≤ 52 KB/s, ≤ 3.3 % (this script on main, + 10 %)", verdict(b <= 52 && bc <= 3.3))
    } else row(t ": half blocks", "not measured", "38 KB/s, 1.5–1.7 %", "keep", "")
    if (has("terminal_kitty_kBps") && has("terminal_blocks_kBps")) {
      kb = v["terminal_kitty_kBps"]; kc = v["terminal_kitty_cpu"]
      row("kitty, same run", sprintf("%.1f KB/s (%.2f × half blocks), %.2f %% (%.2f ×)", kb, kb / b, kc, kc / bc),
          "697 KB/s, 21–22 %", "≤ 1/3 of the half-block bytes, CPU ≤ 1.25 × theirs",
          verdict(kb <= b / 3 && kc <= 1.25 * bc))
    } else row("kitty, same run", "not measured", "697 KB/s, 21–22 %", "≤ 1/3 of the half-block bytes, CPU ≤ 1.25 × theirs", "")
    if (has("terminal_sixel_kBps")) {
      sb = v["terminal_sixel_kBps"]; sc = v["terminal_sixel_cpu"]
      row("sixel, same run", sprintf("%.1f KB/s, %.2f %%", sb, sc), "254 KB/s, 9.7–10 %",
          "≤ 5 % of a core, ≤ 170 KB/s", verdict(sb <= 170 && sc <= 5))
    } else row("sixel, same run", "not measured", "254 KB/s, 9.7–10 %", "≤ 5 % of a core, ≤ 170 KB/s", "")

    if (has("window_cpu")) {
      w = v["window_cpu"]
      m = has("window_map_cpu") ? sprintf(" (%.2f %% with --map)", v["window_map_cpu"]) : ""
      row("window under Xvfb, client CPU at the display rate", sprintf("%.2f %%%s", w, m),
          "2.3–3.0 % (5.4–5.6 % with --map)", "≤ 1.3 % (without --map)", verdict(w <= 1.3))
    } else row("window under Xvfb, client CPU at the display rate", "not measured", "2.3–3.0 % (5.4–5.6 % with --map)", "≤ 1.3 %", "")

    if (has("page_ratio")) row("page: one frame, wasm against native", sprintf("%.2f ×", v["page_ratio"]),
          "1.98–2.03 ×", "≤ 1.5 ×", verdict(v["page_ratio"] <= 1.5))
    else row("page: one frame, wasm against native", "not measured", "1.98–2.03 ×", "≤ 1.5 ×", "")
    if (has("page_busy")) row("page: main thread busy while the demo runs", sprintf("%.1f %%", v["page_busy"]),
          "11.2–11.6 %", "≤ 5 %", verdict(v["page_busy"] <= 5))
    else row("page: main thread busy while the demo runs", "not measured", "11.2–11.6 %", "≤ 5 %", "")
    if (has("page_first_kb") && has("page_first_ms"))
      row("page weight, first picture", sprintf("%.1f KB gz, %.0f ms", v["page_first_kb"], v["page_first_ms"]),
          "125 KB gz, 60–70 ms", "keep ≤ 250 KB, ≤ 0.5 s",
          verdict(v["page_first_kb"] <= 250 && v["page_first_ms"] <= 500))
    else row("page weight, first picture", "not measured", "125 KB gz, 60–70 ms", "keep ≤ 250 KB, ≤ 0.5 s", "")
    print ""
    printf "Noisy figures are the median of %d runs (the runs are printed above with each piece).\n", repeats
  }' "$summary_file"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); $(($(date +%s) - started)) s in all"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
