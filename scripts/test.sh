#!/usr/bin/env bash
# Sets up, builds and runs every test: the release build with GCC, a Clang
# build (warnings are errors under both), and the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the web page's tests
# in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh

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
declare -A real_time_tests=(
  [Headless.RealTimeRunsAtTheDisplaysRateWithoutSpinning]="times a one-second real-clock run and its share of the processor"
  [WindowTest.EmulatedRefreshKeepsItsRateInRealTime]="measures the window's frame rate and drift against the host's clock over six seconds"
)
real_time_regex=$(printf '^%s$|' "${!real_time_tests[@]}" | sed 's/\./\\./g; s/|$//')
for name in "${!real_time_tests[@]}"; do
    echo "test.sh: tried up to three times: $name: it ${real_time_tests[$name]}"
done

run_suite() {
    local preset=$1 log status=0
    log=$(mktemp)
    ctest --preset "$preset" -j "$jobs" -LE e2e | tee "$log" || status=1
    ctest --preset "$preset" -j "$e2e_jobs" -L e2e -E "$real_time_regex" | tee -a "$log" ||
        status=1
    ctest --preset "$preset" -j 1 -R "$real_time_regex" --repeat until-pass:3 | tee -a "$log" ||
        status=1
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
    return "$status"
}

cmake --preset default
cmake --build --preset default
run_suite default

cmake --preset clang
cmake --build --preset clang

cmake --preset sanitize
cmake --build --preset sanitize
run_suite sanitize

# The web page, built with Emscripten and run in headless Chromium against
# the native build's dumps.
scripts/web.sh test
