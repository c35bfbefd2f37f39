#!/usr/bin/env bash
# Configures the project as a packager would, without the test and benchmark
# libraries and without the window's: each is skipped with a message, asking
# for the tests without their library is a clear error, and the window's
# absence is said.
# Usage: configure_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "configure_test: $*" >&2; exit 1; }

hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
configure() { cmake -S "$source" -B "$work/$1" -G Ninja -DCMAKE_BUILD_TYPE=Release "${@:2}" 2>&1; }

out=$(configure plain "${hidden[@]}") || fail "configure failed without GoogleTest and Google Benchmark:
$out"
grep -q 'vgapan: VGAPAN_TESTS: skipped -- GTest not found (libgtest-dev)' <<<"$out" ||
    fail "no word that the tests are skipped:
$out"
grep -q 'vgapan: VGAPAN_BENCH: skipped -- benchmark not found (libbenchmark-dev)' <<<"$out" ||
    fail "no word that the benchmarks are skipped:
$out"
grep -q 'VGAPAN_WERROR' "$work/plain/CMakeCache.txt" && ! grep -q '^VGAPAN_WERROR:BOOL=ON' "$work/plain/CMakeCache.txt" ||
    fail "warnings are errors in a plain build"

if out=$(configure asked "${hidden[@]}" -DVGAPAN_TESTS=ON); then
    fail "asking for the tests without GoogleTest configured"
fi
# CMake wraps the message's lines.
grep -q 'VGAPAN_TESTS=ON asks for them, but GTest was not found: install libgtest-dev' \
    <<<"$(tr -s ' \n' '  ' <<<"$out")" ||
    fail "no clear error when the tests are asked for and missing:
$out"

out=$(configure no-window "${hidden[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON) ||
    fail "configure failed without SDL2:
$out"
grep -q 'vgapan: window display: no' <<<"$out" || fail "no word that the window is left out:
$out"
