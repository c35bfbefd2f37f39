#!/usr/bin/env bash
# Sets up, builds and runs every test: the release build with GCC, a Clang
# build (warnings are errors under both), and the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh
# As many tests at once as there are cores: the end-to-end tests run real
# terminals, an X server and real-time clocks, which a crowded machine delays.
jobs=$(nproc)

cmake --preset default
cmake --build --preset default
ctest --preset default -j "$jobs"

cmake --preset clang
cmake --build --preset clang

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize -j "$jobs"
