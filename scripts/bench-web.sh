#!/usr/bin/env bash
# shellcheck disable=SC2154 # r_NAME: set by report, in scripts/bench-common.sh
# The page's figures: `scripts/web.sh bench` (it builds the page, then times
# one demo frame, 20 slugs in mode 0Dh, as WebAssembly in Node against the
# same source built natively, in three rounds, and weighs the site), then
# bench/page_figures.mjs in headless Chromium: navigation to the first
# picture and the files it needed, the main thread's busy share while the
# demo runs (the median of VGAPAN_BENCH_REPEATS runs).
#
#   scripts/bench-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/bench-common.sh
. scripts/bench-common.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== The page: scripts/web.sh bench =="
scripts/web.sh bench 2>&1 | grep -v '^\[[0-9]*/[0-9]*\] ' | tee "$work/web"
# The frame as the page runs it: every frame scanned out (see docs/web.md).
mapfile -t ratios < <(sed -n 's/^round [0-9]*, every frame scanned out:.* ratio \([0-9.]*\).*/\1/p' "$work/web")
if [ ${#ratios[@]} -gt 0 ]; then
  ratio=$(median "${ratios[@]}")
  echo "one frame, wasm against native: ${ratio}x, median of ${#ratios[@]} rounds"
  summary page_ratio "$ratio"
else
  echo "bench-web: no rounds of the frame time found in web.sh's output" >&2
fi

echo
echo "== The page in headless Chromium (median of 5 navigations, $repeats runs of 5 s) =="
node bench/page_figures.mjs build-web/site "$repeats" | tee "$work/page"
figure() { sed -n "s/^$1=//p" "$work/page"; }
summary page_first_ms "$(figure first_picture_ms)"
summary page_first_kb "$(figure first_picture_kb)"
summary page_busy "$(figure busy_percent)"
