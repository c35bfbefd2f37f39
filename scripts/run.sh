#!/usr/bin/env bash
# Sets up, builds the program (not the tests) and runs it; any arguments go
# to the program. The build's progress and any error go to standard error in
# full, so that the program's own output stays what it printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run </dev/null >&2
# The tests are built when their library is there, not asked for: running
# the program does not need them.
cmake --preset default -DVGAPAN_TESTS=AUTO </dev/null >&2
cmake --build --preset default --target vgapan </dev/null >&2
exec build/vgapan "$@"
