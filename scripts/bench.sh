#!/usr/bin/env bash
# Sets up, builds the bench preset and runs every benchmark, then the
# whole-program figures. Each benchmark program ends with its figures beside
# their limits as ratios. Any arguments go to every benchmark program (for
# example --benchmark_filter=Xrgb or --benchmark_repetitions=1). The build
# goes to build-bench/, or to $VGAPAN_BENCH_DIR if that is set.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VGAPAN_BENCH_DIR:-build-bench}
scripts/setup.sh test
cmake --preset bench -B "$dir" >/dev/null
cmake --build "$dir" >/dev/null

echo "=== machine"
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo

# Repeated, and the median taken, so that a busy machine disturbs less.
defaults=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
for b in scanout_bench demo_frame_bench program_alone_bench routines_bench host_window_bench \
  terminal_pixels_bench; do
  [ -x "$dir/bench/$b" ] || continue
  echo "=== $b"
  "$dir/bench/$b" "${defaults[@]}" "$@"
  echo
done

echo "=== whole program"
scripts/bench-program.sh "$dir/vgapan" "$dir/bench/run_program"
