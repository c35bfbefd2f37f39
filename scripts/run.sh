#!/usr/bin/env bash
# Sets up, builds and runs vgapan; any arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
exec build/vgapan "$@"
