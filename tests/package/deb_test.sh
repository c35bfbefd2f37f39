#!/usr/bin/env bash
# Makes the Debian package of the built tree with CPack and checks it: its
# control fields, the libraries it depends on, and its files.
# Usage: deb_test.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

log=$(cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" 2>&1) ||
    fail "cpack -G DEB failed (it needs dpkg-dev and file):
$log"
deb=$(find "$out" -maxdepth 1 -name 'vgapan_*.deb')
[ -n "$deb" ] || fail "no vgapan_*.deb in $(ls "$out")"

info=$(dpkg-deb --field "$deb")
field() { sed -n "s/^$1: //p" <<<"$info"; }
[ "$(field Package)" = vgapan ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
depends=$(field Depends)
for library in libc6 libstdc++6 libpng16-16 libgif7; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
if "$build/vgapan" --version | grep -q 'window yes'; then
    grep -q '\blibsdl2-2.0-0\b' <<<"$depends" || fail "Depends lacks libsdl2-2.0-0: $depends"
fi

files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | LC_ALL=C sort)
expected="./usr/bin/vgapan
./usr/share/applications/vgapan.desktop
./usr/share/doc/vgapan/LICENSE
./usr/share/doc/vgapan/README.md
./usr/share/icons/hicolor/128x128/apps/vgapan.png
./usr/share/man/man6/vgapan.6.gz"
[ "$files" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$files"))"
