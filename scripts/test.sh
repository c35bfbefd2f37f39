#!/usr/bin/env bash
# Sets up, builds and runs every test: the release build with GCC, a Clang
# build (warnings are errors under both), and the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-format.sh

cmake --preset default
cmake --build --preset default
ctest --preset default

cmake --preset clang
cmake --build --preset clang

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
