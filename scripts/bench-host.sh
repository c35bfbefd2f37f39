#!/usr/bin/env bash
# The host's whole-program figures, for one or more builds side by side in
# one run (so that a change can be judged against the tree before it):
#   - headless frames per second (virtual clock, 20 slugs, 100000 frames);
#   - the window's CPU under Xvfb, with and without --map (mode 0Dh and 12h),
#     and the X server's beside it (the window may hand work to the server);
#   - the terminal display's bytes per second in tmux (100 x 40, mode 12h).
#
#   scripts/bench-host.sh [VGAPAN ...]       (default: build/vgapan)
#   WINDOW_RUNS=N: runs of each window case, the builds taking turns (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 0 ] && set -- build/vgapan
for v in "$@"; do [ -x "$v" ] || { echo "bench-host: $v is not built" >&2; exit 1; }; done
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  tmux -L vgapan-bench-host kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Questions: step, width, height, sections, slugs, traces, mode.
answers() { printf '\n\n\n\n%s\n\n%s\n' "$1" "$2"; }

echo "== Headless, virtual clock, 20 slugs, 100000 frames: frames per second =="
for v in "$@"; do
  start=$(date +%s.%N)
  answers 20 1 | "$v" --display=none --clock=virtual --frames=100000 --seed=1 >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v v="$v" 'BEGIN { printf "%-40s %8.0f\n", v, 100000 / (e - s) }'
done

echo
echo "== Window under Xvfb (1600x1200), 10 s of demo: CPU share of one core, the program and the X server =="
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
# The server's user and system time so far, in clock ticks.
server_ticks() { awk '{ print $14 + $15 }' "/proc/$xvfb_pid/stat"; }
for map in "" --map; do
  for mode in 1 3; do
    frames=701; [ "$mode" = 3 ] && frames=601
    for _ in $(seq "${WINDOW_RUNS:-1}"); do
      for v in "$@"; do
        before=$(server_ticks)
        answers 6 "$mode" | DISPLAY=$display /usr/bin/time -f '%e %U %S' -o "$work/time" \
          "$v" --display=window --seed=1 --frames=$frames $map >/dev/null
        after=$(server_ticks)
        read -r wall user sys <"$work/time"
        awk -v w="$wall" -v u="$user" -v s="$sys" -v v="$v" -v m="$mode" -v map="$map" \
          -v x=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN {
          split("0Dh 10h 12h", name, " ")
          printf "mode %s %-6s %-40s %5.1f %%  X server %5.1f %%\n", name[m], map, v,
            100 * (u + s) / w, 100 * x / hz / w }'
      done
    done
  done
done

echo
echo "== Terminal display in tmux (100 x 40, 24-bit), mode 12h, 600 frames: bytes per second =="
for v in "$@"; do
  answers 6 3 >"$work/answers"
  : >"$work/pane"
  tmux -L vgapan-bench-host -f /dev/null new-session -d -x 100 -y 40 \
    "sleep 0.5; COLORTERM=truecolor $(realpath "$v") --seed=3 --frames=600 <$work/answers; sleep 0.5"
  tmux -L vgapan-bench-host pipe-pane -o "cat >>$work/pane"
  start=$(date +%s.%N)
  while tmux -L vgapan-bench-host has-session 2>/dev/null; do sleep 0.1; done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v b="$(stat -c %s "$work/pane")" -v v="$v" 'BEGIN {
    printf "%-40s %8.0f bytes/s over %.1f s\n", v, b / (e - s), e - s }'
done
