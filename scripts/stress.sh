#!/usr/bin/env bash
# Runs the suites many times over on a crowded machine, to find the test that
# fails one time in twenty before a user does: every test but the end-to-end
# ones, then the end-to-end ones, each repeated until it fails (at most
# REPEATS times), twice as many at once as there are processors, with a busy
# loop on every processor beside them. A failure is a race or a wrong wait to
# be mended at its cause, never a test to try again.
#
#   scripts/stress.sh [REPEATS] [E2E_REPEATS]
#
# REPEATS defaults to 20, E2E_REPEATS to REPEATS; PRESET names the build
# (default: the `default` preset, built first). The few tests that measure
# the program against the host's clock (scripts/test.sh names them) are left
# out: a machine kept this busy on purpose fails them by no fault of theirs.
set -uo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-20}
e2e_repeats=${2:-$repeats}
preset=${PRESET:-default}
for n in "$repeats" "$e2e_repeats"; do
    case $n in '' | *[!0-9]* | 0) echo "stress.sh: '$n' is not a number of repeats" >&2; exit 2 ;; esac
done
scripts/setup.sh test || exit 1
cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" || exit 1

processors=$(nproc)
jobs=$((2 * processors))
source scripts/real-time-tests.sh

hogs=()
stop_hogs() {
    for pid in "${hogs[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
}
trap stop_hogs EXIT
for ((i = 0; i < processors; i++)); do
    bash -c 'while :; do :; done' &
    hogs+=($!)
done
echo "stress.sh: $processors busy loops beside $jobs tests at once, each test up to $repeats times" \
     "($e2e_repeats for the end-to-end ones)"

failed=()
ctest --preset "$preset" -LE e2e --repeat until-fail:"$repeats" -j "$jobs" --output-on-failure ||
    failed+=("unit and package tests")
ctest --preset "$preset" -L e2e -E "$real_time_regex" --repeat until-fail:"$e2e_repeats" -j "$jobs" \
      --output-on-failure || failed+=("end-to-end tests")

for name in "${failed[@]}"; do echo "stress.sh: FAILED under load: $name"; done
[ ${#failed[@]} -eq 0 ] && echo "stress.sh: every test passed every time"
[ ${#failed[@]} -eq 0 ]
