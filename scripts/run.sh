#!/usr/bin/env bash
# Sets up, builds the program (not the tests) and runs it; any arguments go
# to the program. The build's progress and any error go to standard error in
# full, so that the program's own output stays what it printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh </dev/null >&2
cmake --preset default </dev/null >&2
cmake --build --preset default --target vgapan </dev/null >&2
exec build/vgapan "$@"
