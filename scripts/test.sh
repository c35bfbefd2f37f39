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

# A test that fails is tried again, up to three times in all: a host that
# stalls a real-time run for a second fails a timing check by no fault of
# the program. Every test that needed another try is named at the end, so
# that a test that only sometimes passes is seen, not hidden.
run_suite() {
    local preset=$1 log status=0
    log=$(mktemp)
    ctest --preset "$preset" -j "$jobs" -LE e2e --repeat until-pass:3 | tee "$log" || status=1
    ctest --preset "$preset" -j "$e2e_jobs" -L e2e --repeat until-pass:3 | tee -a "$log" ||
        status=1
    # Each try ends in a line "Test #N: NAME .... Passed", "***Failed",
    # "***Timeout", "***Exception: ..." or "***Skipped".
    awk -v preset="$preset" '
        match($0, /Test +#[0-9]+: [^ ]+/) {
            split(substr($0, RSTART, RLENGTH), part, ": ")
            name = part[2]
            failed = $0 ~ /\*\*\*(Failed|Timeout|Exception)/
            last[name] = failed ? "failed" : "passed"
            if (failed) { tries[name]++; if (!(name in seen)) { seen[name] = 1; order[++n] = name } }
        }
        END {
            if (n > 0) print "test.sh: " preset ": tests that failed a try:"
            for (i = 1; i <= n; i++)
                printf "    %s: failed %d time(s), %s in the end\n", order[i], tries[order[i]], last[order[i]]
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
