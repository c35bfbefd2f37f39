#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and checks what is there:
# exactly the program, its manual page, desktop entry, icon and documents,
# each of them usable.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/vgapan
share/applications/vgapan.desktop
share/doc/vgapan/LICENSE
share/doc/vgapan/README.md
share/icons/hicolor/128x128/apps/vgapan.png
share/man/man6/vgapan.6.gz"
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual"))"

# The installed program runs.
version=$("$prefix/bin/vgapan" --version)
case "$version" in "vgapan "[0-9]*) ;; *) fail "--version printed: $version" ;; esac

# The desktop entry starts it in a terminal, with its icon.
desktop=$prefix/share/applications/vgapan.desktop
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
fi
for line in Type=Application Exec=vgapan Icon=vgapan Terminal=true; do
    grep -qx "$line" "$desktop" || fail "desktop entry lacks $line"
done

# The icon is a 128 x 128 PNG, as its folder says.
icon=$prefix/share/icons/hicolor/128x128/apps/vgapan.png
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon is no PNG"
[ "$(od -An -j16 -N8 -tx1 "$icon" | tr -d ' \n')" = 0000008000000080 ] || fail "icon is not 128 x 128"

grep -q 'MIT License' "$prefix/share/doc/vgapan/LICENSE" || fail "LICENSE is not the MIT licence"
