#!/usr/bin/env bash
# Configures the project as a packager would, without the test and benchmark
# libraries and without the window's: each is skipped with a message, asking
# for the tests without their library is a clear error, and the window's
# absence is said.
# Usage: configure_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "configure_test: $*" >&2; exit 1; }

hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
configure() { cmake -S "$source" -B "$work/$1" -G Ninja -DCMAKE_BUILD_TYPE=Release "${@:2}" 2>&1; }

out=$(configure plain "${hidden[@]}") || fail "configure failed without GoogleTest and Google Benchmark:
$out"
plain=$out
grep -q 'vgapan: VGAPAN_TESTS: skipped -- GTest not found (libgtest-dev)' <<<"$out" ||
    fail "no word that the tests are skipped:
$out"
grep -q 'vgapan: VGAPAN_BENCH: skipped -- benchmark not found (libbenchmark-dev)' <<<"$out" ||
    fail "no word that the benchmarks are skipped:
$out"
grep -q 'VGAPAN_WERROR' "$work/plain/CMakeCache.txt" && ! grep -q '^VGAPAN_WERROR:BOOL=ON' "$work/plain/CMakeCache.txt" ||
    fail "warnings are errors in a plain build"

# Debian's build flags: a Release build takes them where dpkg-buildflags is,
# with the -z now that Debian 12 leaves out by default; Debug does not.
if command -v dpkg-buildflags >/dev/null; then
    flags=$(grep 'vgapan: Debian build flags:' <<<"$plain") || fail "no word of Debian's build flags:
$plain"
    for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wl,-z,relro -Wl,-z,now; do
        grep -qF -- " $flag" <<<"$flags" || fail "a Release build does not take $flag: $flags"
    done
fi
out=$(configure debug "${hidden[@]}" -DCMAKE_BUILD_TYPE=Debug) || fail "configure failed for Debug:
$out"
grep -q 'vgapan: Debian build flags: off' <<<"$out" || fail "a Debug build takes Debian's build flags:
$out"

# The package's maintainer must be "Name <address>", or lintian refuses it.
for maintainer in nobody 'Jane Doe' 'Jane Doe <jane>' '<jane@example.org>' 'Jane Doe jane@example.org'; do
    if out=$(configure maintainer "${hidden[@]}" "-DVGAPAN_DEB_MAINTAINER=$maintainer"); then
        fail "the maintainer \"$maintainer\" was taken"
    fi
    grep -qF "VGAPAN_DEB_MAINTAINER is \"$maintainer\", not of the form \"Name <address>\"" \
        <<<"$(tr -s ' \n' '  ' <<<"$out")" || fail "no clear error for the maintainer \"$maintainer\":
$out"
    rm -rf "$work/maintainer"
done

if out=$(configure asked "${hidden[@]}" -DVGAPAN_TESTS=ON); then
    fail "asking for the tests without GoogleTest configured"
fi
# CMake wraps the message's lines.
grep -q 'VGAPAN_TESTS=ON asks for them, but GTest was not found: install libgtest-dev' \
    <<<"$(tr -s ' \n' '  ' <<<"$out")" ||
    fail "no clear error when the tests are asked for and missing:
$out"

# Warnings are errors here: the build without the window is one the
# presets never make.
out=$(configure no-window "${hidden[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DVGAPAN_WERROR=ON) ||
    fail "configure failed without SDL2:
$out"
grep -q 'vgapan: window display: no' <<<"$out" || fail "no word that the window is left out:
$out"

# That build has the terminal and headless displays, and refuses the window
# with exit code 2.
cmake --build "$work/no-window" --target vgapan >"$work/build.log" 2>&1 ||
    fail "the build without SDL2 failed:
$(tail -30 "$work/build.log")"
status=0
err=$("$work/no-window/vgapan" --display=window 2>&1 >/dev/null </dev/null) || status=$?
[ "$status" -eq 2 ] || fail "--display=window without the window exited with $status, not 2"
grep -q -- '--display=window is not available in this build' <<<"$err" ||
    fail "no clear word that the window is not built: $err"
out=$(printf '\n\n\n\n\n\n\n' | "$work/no-window/vgapan" --display=none --frames=3 2>&1) ||
    fail "the build without SDL2 does not run headless: $out"
"$work/no-window/vgapan" --version | grep -q 'window no' ||
    fail "--version does not say the window is left out"
