#!/usr/bin/env bash
# Sets up, builds and runs every test: the release build with GCC, a Clang
# build (warnings are errors under both), and the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the web page's tests
# in headless Chromium.
#
# Every suite runs even when an earlier one failed (a suite whose build
# failed is counted as failed), and the end says which failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test || exit 1

passed=()
failed=()
# step NAME COMMAND...: runs one suite, keeps its outcome and returns it.
step() {
    local name=$1
    shift
    echo "test.sh: --- $name"
    if "$@"; then passed+=("$name"); else failed+=("$name"); return 1; fi
}
configure_and_build() { cmake --preset "$1" && cmake --build --preset "$1"; }
# A build that fails is a failed suite, and its tests are not run.
build() { step "$1 build" configure_and_build "$1"; }

step format scripts/check-format.sh

# What the machine offers, for whoever reads the log of a failed run.
echo "test.sh: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
# The tests of one layer, as many at once as there are processors. The
# end-to-end tests (label e2e) run real terminals, an X server and real-time
# clocks, whose timing a crowded machine upsets, so at most four at once.
jobs=$(nproc)
e2e_jobs=$((jobs < 4 ? jobs : 4))

# Every test must pass at its first try: a test that passes only when tried
# again hides a race or a wrong wait. The exceptions are the few tests that
# measure the program against the host's clock, which a host that stalls the
# process for a second fails by no fault of the program: those alone are
# tried again, up to three times, and each try that failed is named at the
# end with the reason it may be tried again.
source scripts/real-time-tests.sh
for name in "${!real_time_tests[@]}"; do
    echo "test.sh: tried up to three times: $name: it ${real_time_tests[$name]}"
done

# The suites of one preset, then the tries that failed among them.
run_suites() {
    local preset=$1 log
    log=$(mktemp)
    step "$preset: unit and package tests" ctest_logged "$log" --preset "$preset" -j "$jobs" -LE e2e
    step "$preset: end-to-end tests" ctest_logged "$log" --preset "$preset" -j "$e2e_jobs" -L e2e \
        -E "$real_time_regex"
    step "$preset: real-time tests" ctest_logged "$log" --preset "$preset" -j 1 \
        -R "$real_time_regex" --repeat until-pass:3
    # Each try ends in a line "Test #N: NAME .... Passed", "***Failed",
    # "***Timeout", "***Exception: ..." or "***Skipped".
    local reasons
    reasons=$(for name in "${!real_time_tests[@]}"; do printf '%s\t%s\n' "$name" "${real_time_tests[$name]}"; done)
    awk -v preset="$preset" -v reasons="$reasons" '
        BEGIN {
            n_reasons = split(reasons, lines, "\n")
            for (i = 1; i <= n_reasons; i++) { split(lines[i], f, "\t"); why[f[1]] = f[2] }
        }
        match($0, /Test +#[0-9]+: [^ ]+/) {
            split(substr($0, RSTART, RLENGTH), part, ": ")
            name = part[2]
            failed = $0 ~ /\*\*\*(Failed|Timeout|Exception)/
            last[name] = failed ? "failed" : "passed"
            if (failed) { tries[name]++; if (!(name in seen)) { seen[name] = 1; order[++n] = name } }
        }
        END {
            if (n > 0) print "test.sh: " preset ": tests that failed a try:"
            for (i = 1; i <= n; i++) {
                name = order[i]
                printf "    %s: failed %d time(s), %s in the end", name, tries[name], last[name]
                if (name in why) printf " (tried again: it %s)", why[name]
                printf "\n"
            }
        }' "$log"
    rm -f "$log"
}
# ctest_logged LOG ARGS...: ctest, its report kept in LOG as well.
ctest_logged() {
    local log=$1
    shift
    ctest "$@" | tee -a "$log"
}

build default && run_suites default
build clang
build sanitize && run_suites sanitize
# The web page, built with Emscripten and run in headless Chromium against
# the native build's dumps.
step "web page tests" scripts/web.sh test

echo
for name in "${failed[@]}"; do echo "test.sh: FAILED: $name"; done
echo "suites: ${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
