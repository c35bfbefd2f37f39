#!/usr/bin/env bash
# Makes the Debian package of the built tree with CPack and checks it: its
# control fields, the libraries it depends on, its files, the hardening of
# its program and, where lintian is installed, Debian's own verdict on it.
# What the files hold is install_test.sh's concern.
# Usage: deb_test.sh BUILD_DIR
set -euo pipefail
build=$1
source=$(sed -n 's/^vgapan_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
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
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
declare -A fields=([Package]=vgapan [Version]=$project_version [Section]=misc [Priority]=optional)
for name in "${!fields[@]}"; do
    [ "$(field "$name")" = "${fields[$name]}" ] || fail "$name: $(field "$name"), not ${fields[$name]}"
done
[[ "$(field Maintainer)" =~ ^[^\<\>@]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] ||
    fail "Maintainer is not \"Name <address>\": $(field Maintainer)"
# The long description, one line a field line: none as wide as a terminal.
wide=$(dpkg-deb --field "$deb" Description | awk 'length > 79')
[ -z "$wide" ] || fail "description lines of 80 columns or more:
$wide"
depends=$(field Depends)
for library in libc6 libstdc++6 libpng16-16 libgif7; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
if "$build/vgapan" --version | grep -q 'window yes'; then
    grep -q '\blibsdl2-2.0-0\b' <<<"$depends" || fail "Depends lacks libsdl2-2.0-0: $depends"
fi

files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | LC_ALL=C sort)
expected=$(
    cat <<LIST
./usr/bin/vgapan
./usr/share/applications/vgapan.desktop
./usr/share/doc/vgapan/README.md
./usr/share/doc/vgapan/changelog.gz
./usr/share/doc/vgapan/copyright
./usr/share/icons/hicolor/128x128/apps/vgapan.png
./usr/share/man/man6/vgapan.6.gz
LIST
    (cd "$source/examples" && ls) | sed 's|^|./usr/share/doc/vgapan/examples/|'
)
expected=$(LC_ALL=C sort <<<"$expected")
[ "$files" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$files"))"
# Debian's permissions: programs 755, everything else 644, all root's.
modes=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $NF }')
odd=$(grep -v -e '^-rwxr-xr-x root/root ./usr/bin/vgapan$' -e '^-rw-r--r-- root/root ./usr/share/' <<<"$modes" || true)
[ -z "$odd" ] || fail "files with other modes or owners:
$odd"

# The changelog's latest entry is the package's version, as Debian's tools
# read it.
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$out" ./usr/bin/vgapan ./usr/share/doc/vgapan/changelog.gz
if command -v dpkg-parsechangelog >/dev/null; then
    logged=$(zcat "$out/usr/share/doc/vgapan/changelog.gz" | dpkg-parsechangelog -l- -SVersion)
    [ "$logged" = "$(field Version)" ] || fail "changelog's latest entry is $logged, the package $(field Version)"
fi

# Built with Debian's build flags, the program has what they give: read-only
# relocations bound at start-up, position independence, fortified libc
# calls; and it is stripped.
program=$out/usr/bin/vgapan
if grep -q '^VGAPAN_DPKG_BUILDFLAGS_IN_USE:INTERNAL=ON$' "$build/CMakeCache.txt"; then
    dynamic=$(readelf -dW "$program")
    grep -qE 'FLAGS_1.*\bNOW\b' <<<"$dynamic" || fail "the program is not linked with -z now"
    grep -qE 'FLAGS_1.*\bPIE\b' <<<"$dynamic" || fail "the program is not position independent"
    grep -q GNU_RELRO <<<"$(readelf -lW "$program")" || fail "the program is not linked with -z relro"
    grep -qE ' U __[a-z_]+_chk(@|$)' <<<"$(nm -D "$program")" || fail "the program calls no fortified libc function"
fi
sections=$(readelf -SW "$program")
for section in .symtab .comment; do
    ! grep -qF " $section " <<<"$sections" || fail "the packaged program has $section"
done

# Debian's checker finds no error and no warning.
if command -v lintian >/dev/null; then
    status=0
    verdict=$(lintian --pedantic --fail-on error,warning "$deb" 2>&1) || status=$?
    verdict=$(grep -v '^running with root privileges' <<<"$verdict" || true)
    [ "$status" = 0 ] && ! grep -qE '^[EW]: ' <<<"$verdict" ||
        fail "lintian --pedantic reports errors or warnings (exit $status):
$verdict"
fi
