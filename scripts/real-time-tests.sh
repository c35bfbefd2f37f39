# Sourced by test.sh and stress.sh: the tests that measure the program against
# the host's clock, which a host that stalls the process for a second fails
# by no fault of the program, each with the reason; and a ctest regex of them.
# shellcheck shell=bash disable=SC2034
declare -A real_time_tests=(
  [Headless.RealTimeRunsAtTheDisplaysRateWithoutSpinning]="times a one-second real-clock run and its share of the processor"
  [WindowTest.EmulatedRefreshKeepsItsRateInRealTime]="measures the window's frame rate and drift against the host's clock over six seconds"
)
real_time_regex=$(printf '^%s$|' "${!real_time_tests[@]}" | sed 's/\./\\./g; s/|$//')
