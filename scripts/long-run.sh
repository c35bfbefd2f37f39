#!/usr/bin/env bash
# The long run: the demo headless with 20 slugs and traces for a million
# frames, checked for a clean end, the frame count it reports, and memory
# that does not grow (peak RSS after 10,000 frames against after 1,000,000,
# and the resident size sampled along the way). Then a run on the real clock
# that must keep the display's rate without drifting.
#
#   scripts/long-run.sh [FRAMES] [MODE]
#
# FRAMES defaults to 1000000, MODE (the menu's answer, 1 to 3) to 1.
# BUILD_DIR names a build to use (default: the `default` preset's, built
# first); REAL_SECONDS the length of the real-clock run (default 30, 0 skips).
# Not part of the test suite: it takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${1:-1000000}
mode=${2:-1}
real_seconds=${REAL_SECONDS:-30}
case $frames in '' | *[!0-9]*) echo "long-run.sh: FRAMES must be a number" >&2; exit 2 ;; esac
case $mode in 1 | 2 | 3) ;; *) echo "long-run.sh: MODE must be 1, 2 or 3" >&2; exit 2 ;; esac

if [ -z "${BUILD_DIR:-}" ]; then
  BUILD_DIR=build
  scripts/setup.sh test
  cmake --preset default >/dev/null
  cmake --build --preset default --target vgapan >/dev/null
fi
binary="$BUILD_DIR/vgapan"
[ -x "$binary" ] || { echo "long-run.sh: no program at $binary" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Enter for step, width, height and sections, 20 slugs, traces on, the mode.
printf '\n\n\n\n20\ny%s\n' "$mode" >"$work/answers"
refresh_hz() { [ "$mode" = 3 ] && echo 59.940 || echo 70.086; }

# Failures are noted in a file: some checks run in subshells.
fail() {
  echo "FAIL: $*" >&2
  echo "$*" >>"$work/failures"
}
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# Runs the demo headless for $1 frames; prints "seconds peak_kb" and leaves the
# resident-size samples in $work/rss.$1.
headless_run() {
  local n=$1 state="$work/state.$1.json" timing="$work/time.$1"
  /usr/bin/time -o "$timing" -f '%e %M' \
    "$binary" --display=none --seed=20240601 --frames="$n" --dump-state="$state" \
    <"$work/answers" >/dev/null 2>"$work/err.$n" &
  local watcher=$!
  : >"$work/rss.$n"
  local started=$SECONDS child=""
  while kill -0 "$watcher" 2>/dev/null; do
    [ -z "$child" ] && child=$(cat "/proc/$watcher/task/$watcher/children" 2>/dev/null | awk '{print $1}')
    if [ -n "$child" ] && [ -r "/proc/$child/status" ]; then
      awk -v t=$((SECONDS - started)) '/^VmRSS/ {print t, $2}' "/proc/$child/status" >>"$work/rss.$n" 2>/dev/null || true
    fi
    sleep 1
  done
  local rc=0
  wait "$watcher" || rc=$?
  [ $rc -eq 0 ] || fail "$n frames: exit code $rc: $(cat "$work/err.$n")"
  local reported
  reported=$(sed -n 's/.*"frames": *\([0-9]*\).*/\1/p' "$state" 2>/dev/null || true)
  [ "$reported" = "$n" ] || fail "$n frames: the program reports ${reported:-no} frames"
  cat "$timing"
}

echo "vgapan long run: mode answer $mode, 20 slugs, traces, seed 20240601 ($binary)"
read -r short_s short_kb < <(headless_run 10000)
printf '%10d frames: %8.1f s  %9.0f frames/s  peak RSS %6d KiB\n' 10000 "$short_s" \
  "$(calc "10000 / $short_s")" "$short_kb"
read -r long_s long_kb < <(headless_run "$frames")
printf '%10d frames: %8.1f s  %9.0f frames/s  peak RSS %6d KiB\n' "$frames" "$long_s" \
  "$(calc "$frames / $long_s")" "$long_kb"
if [ -s "$work/rss.$frames" ]; then
  echo "resident size during the long run (seconds KiB):"
  awk '{printf "  %6d %8d\n", $1, $2}' "$work/rss.$frames" |
    awk -v n="$(wc -l <"$work/rss.$frames")" 'NR == 1 || NR == n || NR % 30 == 0'
  # From the third second on: the program has set itself up by then.
  read -r first last < <(awk '$1 >= 3 && f == "" {f = $2} {l = $2} END {print (f == "" ? l : f), l}' \
    "$work/rss.$frames")
  # Memory must not grow with the frames: 1 MiB of slack for allocator noise.
  [ $((last - first)) -le 1024 ] || fail "resident size grew from $first to $last KiB"
fi
[ $((long_kb - short_kb)) -le 1024 ] || fail "peak RSS grew from $short_kb to $long_kb KiB"

# Seconds for $1 frames on the real clock, start-up included.
real_run() {
  local start
  start=$(date +%s.%N)
  "$binary" --display=none --clock=real --seed=1 --frames="$1" <"$work/answers" >/dev/null 2>&1 ||
    fail "real-clock run of $1 frames ended with exit code $?"
  calc "$(date +%s.%N) - $start"
}

if [ "$real_seconds" -gt 0 ]; then
  # The difference of a one-second run and the long one leaves out the
  # start-up: what remains is the rate the frames kept.
  hz=$(refresh_hz)
  n0=$(printf '%.0f' "$hz")
  n=$(printf '%.0f' "$(calc "$real_seconds * $hz")")
  t0=$(real_run "$n0")
  t=$(real_run "$n")
  rate=$(calc "($n - $n0) / ($t - $t0)")
  drift=$(calc "($rate - $hz) / $hz * 100")
  printf 'real clock: %d frames in %.3f s, %d in %.3f s: %.3f frames/s (display %.3f Hz, %+.3f %%)\n' \
    "$n0" "$t0" "$n" "$t" "$rate" "$hz" "$drift"
  awk -v d="$drift" 'BEGIN { exit !(d > -0.2 && d < 0.2) }' || fail "the rate drifted by $drift %"
fi

if [ -s "$work/failures" ]; then
  echo "long run: FAILED" >&2
  exit 1
fi
echo "long run: OK"
