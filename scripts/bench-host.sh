#!/usr/bin/env bash
# shellcheck disable=SC2154 # r_NAME: set by report, in scripts/bench-common.sh
# The window's cost under Xvfb (1600 x 1200, 24-bit, no graphics card): the
# share of a core the whole process uses at the display's own rate, from a
# second after the mode answer (the window open, the first picture shown) to
# the exit, in a run of 10 s of the demo (--seed=1, default answers, 701
# frames of mode 0Dh or 601 of 12h), without and with --map. For one or
# more builds side by side in one run, so that a change can be judged
# against the tree before it; the median of VGAPAN_BENCH_REPEATS runs each,
# the builds' runs taken in turn. The X server's CPU over each whole run is
# given beside, since the window hands it the scaling and the map.
#
#   scripts/bench-host.sh [--modes="1 3"] [VGAPAN ...]   (default: build/vgapan)
#
# RUN_PROGRAM (bench/run_program) is build-bench/bench/run_program unless
# set. The figures of the first build and mode go to the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/bench-common.sh
. scripts/bench-common.sh
modes=1
if [[ ${1:-} == --modes=* ]]; then
  modes=${1#--modes=}
  shift
fi
[ $# -eq 0 ] && set -- build/vgapan
run=${RUN_PROGRAM:-build-bench/bench/run_program}
for v in "$@" "$run"; do [ -x "$v" ] || { echo "bench-host: $v is not built" >&2; exit 1; }; done
command -v Xvfb >/dev/null || { echo "bench-host: Xvfb is not installed" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "bench-host: Xvfb did not start" >&2; exit 1; }
display=":$(cat "$work/display")"
mode_names=(- 0Dh 10h 12h)
# The server's user and system time so far, in clock ticks.
server_ticks() { awk '{ print $14 + $15 }' "/proc/$xvfb_pid/stat"; }

echo "== Window under Xvfb, 10 s of demo: CPU, share of a core (median of $repeats) =="
for map in "" --map; do
  for mode in $modes; do
    frames=701
    [ "$mode" = 3 ] && frames=601
    declare -A cpus=() servers=()
    for _ in $(seq "$repeats"); do
      for v in "$@"; do
        server_before=$(server_ticks)
        report < <(DISPLAY=$display "$run" --answers="$(answers '' "$mode")" --hold-last --steady-after=1 \
          --timeout=120 -- "$v" --display=window --seed=1 --frames=$frames $map)
        [ "$r_exit_code" = 0 ] || { echo "bench-host: $v: exit code $r_exit_code" >&2; exit 1; }
        cpus[$v]="${cpus[$v]:-} $r_steady_cpu_percent"
        servers[$v]="${servers[$v]:-} $(awk -v t=$(($(server_ticks) - server_before)) \
          -v hz="$(getconf CLK_TCK)" -v ms="$r_wall_ms" 'BEGIN { printf "%.2f", 100 * t / hz / (ms / 1000) }')"
      done
    done
    for v in "$@"; do
      # shellcheck disable=SC2086 # the runs, one word each
      cpu=$(median ${cpus[$v]})
      # shellcheck disable=SC2086
      # shellcheck disable=SC2086
      server=$(median ${servers[$v]})
      printf 'mode %s %-6s %-40s %5.2f %%   (%s)   X server %5.2f %% of the whole run\n' \
        "${mode_names[$mode]}" "$map" "$v" "$cpu" "$(runs_list 2 ${cpus[$v]})" "$server"
      if [ "$v" = "$1" ] && [ "$mode" = "${modes%% *}" ]; then
        summary "window${map:+_map}_cpu" "$cpu"
      fi
    done
    unset cpus servers
  done
done
