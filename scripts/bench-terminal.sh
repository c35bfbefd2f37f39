#!/usr/bin/env bash
# shellcheck disable=SC2154 # r_NAME: set by report, in scripts/bench-common.sh
# The terminal display's cost: the bytes a second the terminal receives and
# the share of a core the program uses, drawn as half blocks, kitty images
# and sixel. Each run is the seeded demo (--seed=3, default answers, mode
# 10h, 24-bit colour, 420 frames: 6 s) on a pty of 120 x 40 cells of 10 x 20
# pixels held by bench/run_program, which types the answers, reads and
# counts every byte, and answers the program's questions as a terminal of
# that kind would, its cell size among them. The figures run from a second
# after the mode answer to the exit, past the first, whole picture. The
# median of VGAPAN_BENCH_REPEATS runs each.
#
#   scripts/bench-terminal.sh [VGAPAN|BUILD_DIR [RUN_PROGRAM]]
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/bench-common.sh
. scripts/bench-common.sh
vgapan=${1:-build/vgapan}
[ -d "$vgapan" ] && vgapan=$vgapan/vgapan
run=${2:-build-bench/bench/run_program}
for f in "$vgapan" "$run"; do
  [ -x "$f" ] || { echo "bench-terminal: $f is not built" >&2; exit 1; }
done
columns=120 rows=40 cell=10x20 frames=420
# The first, whole picture is drawn within the first second after the mode
# answer; the figures are those of the 5 s after it.
steady_after=1

# What the terminal answers when asked (kitty's query, the cell and text
# area sizes, its name, the Device Attributes): kitty says this (and so gets
# its image edits), and xterm as a VT340 with sixel. The way of drawing is
# forced all the same, so the figures do not hang on the program's choice.
area_height=$((rows * ${cell#*x})) area_width=$((columns * ${cell%x*}))
sizes="\\e[6;${cell#*x};${cell%x*}t\\e[4;$area_height;${area_width}t"
declare -A replies=(
  [blocks]=''
  [kitty]="\\e_Gi=31;OK\\e\\\\$sizes\\eP>|kitty(0.26.5)\\e\\\\\\e[?62;c"
  [sixel]="$sizes\\e[?63;1;2;4;6;9;15;16;22;28;29c"
)

echo "== Terminal, pty $columns x $rows, $cell-pixel cells, mode 10h, $frames frames (median of $repeats) =="
# The ways of drawing taken in turn within each round, so that a busy spell
# of the machine falls on all of them alike.
declare -A rates=() cpus=()
for _ in $(seq "$repeats"); do
  for graphics in blocks kitty sixel; do
    report < <(env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color COLORTERM=truecolor \
      "$run" --answers="$(typed_answers '' 2)" --hold-last --pty=${columns}x$rows --cell=$cell \
      --reply="${replies[$graphics]}" --steady-after=$steady_after --timeout=120 -- \
      "$vgapan" --display=terminal --terminal-graphics=$graphics --seed=3 --frames=$frames)
    [ "$r_exit_code" = 0 ] || { echo "bench-terminal: $graphics: exit code $r_exit_code" >&2; exit 1; }
    rates[$graphics]+=" $(awk -v b="$r_steady_output_bytes" -v ms="$r_steady_ms" 'BEGIN { printf "%.1f", b / ms }')"
    cpus[$graphics]+=" $r_steady_cpu_percent"
  done
done
printf '| drawn as | KB per second | CPU, share of a core | runs (KB/s; CPU %%) |\n|---|---|---|---|\n'
for graphics in blocks kitty sixel; do
  # shellcheck disable=SC2086 # the runs, one word each
  rate=$(median ${rates[$graphics]}) cpu=$(median ${cpus[$graphics]})
  # shellcheck disable=SC2086
  printf '| %s | %.1f | %.2f %% | %s; %s |\n' "$graphics" "$rate" "$cpu" \
    "$(runs_list 1 ${rates[$graphics]})" "$(runs_list 2 ${cpus[$graphics]})"
  summary "terminal_${graphics}_kBps" "$rate"
  summary "terminal_${graphics}_cpu" "$cpu"
done
