#!/usr/bin/env bash
# The terminal display's cost, in one run of this script: bytes per second
# the terminal receives and CPU seconds per second the program uses, for
# half blocks, sixel and kitty at two terminal sizes. Each case runs the seeded demo
# (default answers, mode 10h) in a tmux pane of that size; the pane's output
# is counted with pipe-pane and the program's CPU time read from /proc over
# the same ten seconds. Usage: scripts/bench-terminal.sh [build-dir]
set -euo pipefail
build=${1:-build}
vgapan=$(realpath "$build/vgapan")
seconds=${SECONDS_MEASURED:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

printf '| terminal | drawn as | bytes per second | CPU per second |\n|---|---|---|---|\n'
for size in ${SIZES:-120x40 240x67}; do
  for graphics in ${GRAPHICS:-blocks sixel kitty}; do
    socket="vgapan-bench-$$-$size-$graphics"
    columns=${size%x*}; rows=${size#*x}
    out="$work/$size-$graphics.out"; : > "$out"
    tmux -L "$socket" -f /dev/null new-session -d -x "$columns" -y "$rows" \
      "env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor sh -c 'echo \$\$ > $work/pid; exec $vgapan --display=terminal --terminal-graphics=$graphics --seed=3'"
    sleep 1
    for _ in 1 2 3 4 5 6; do tmux -L "$socket" send-keys Enter; done
    tmux -L "$socket" send-keys 2 Enter
    sleep 2 # past the first, whole picture
    pid=$(cat "$work/pid")
    tmux -L "$socket" pipe-pane -t 0 "cat > $out"
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    tmux -L "$socket" pipe-pane -t 0
    sleep 0.2
    bytes=$(stat -c %s "$out")
    tmux -L "$socket" kill-server
    awk -v s="$size" -v g="$graphics" -v b="$bytes" -v t="$seconds" -v c=$((after - before)) -v hz="$ticks" \
      'BEGIN { printf "| %s | %s | %.0f | %.1f %% |\n", s, g, b / t, 100 * c / hz / t }'
  done
done
