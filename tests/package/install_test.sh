#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and checks what is there:
# exactly the program, its manual page, desktop entry, icon, documents and
# examples, each of them usable, and documents that speak of what is
# installed.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
source=$(sed -n 's/^vgapan_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --strip >/dev/null

examples=$(cd "$source/examples" && ls)
expected=$(
    cat <<LIST
bin/vgapan
share/applications/vgapan.desktop
share/doc/vgapan/README.md
share/doc/vgapan/changelog.gz
share/doc/vgapan/copyright
share/icons/hicolor/128x128/apps/vgapan.png
share/man/man6/vgapan.6.gz
LIST
    sed 's|^|share/doc/vgapan/examples/|' <<<"$examples"
)
expected=$(LC_ALL=C sort <<<"$expected")
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual"))"

# The installed program runs, stripped as a package has it.
version=$("$prefix/bin/vgapan" --version)
case "$version" in "vgapan "[0-9]*) ;; *) fail "--version printed: $version" ;; esac
sections=$(readelf -SW "$prefix/bin/vgapan")
for section in .symtab .comment; do
    ! grep -qF " $section " <<<"$sections" || fail "the stripped program still has $section"
done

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

doc=$prefix/share/doc/vgapan

# The examples are the source tree's, unchanged.
for file in $examples; do
    cmp -s "$source/examples/$file" "$doc/examples/$file" || fail "examples/$file differs from the source's"
done

# The README is about the installed program: no word of the source tree,
# and every installed file it names is there.
readme=$doc/README.md
for word in scripts/ build/ run.sh packaging/ docs/; do
    ! grep -qF -- "$word" "$readme" || fail "the installed README speaks of $word:
$(grep -nF -- "$word" "$readme")"
done
for word in 'man 6 vgapan' 'vgapan --help' /usr/share/doc/vgapan/examples; do
    grep -qF -- "$word" "$readme" || fail "the installed README does not mention $word"
done
for path in $(grep -oE '/usr/share/doc/vgapan/[A-Za-z0-9./_-]*[A-Za-z0-9_]' "$readme" | sort -u); do
    [ -e "$doc/${path#/usr/share/doc/vgapan/}" ] || fail "the installed README names $path, which is not installed"
done

# The copyright file is in Debian's machine-readable form, with LICENSE's
# notice and its text word for word.
copyright=$doc/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format: $(head -n1 "$copyright")"
notice=$(grep -m1 '^Copyright (c) ' "$source/LICENSE" | sed 's/^Copyright (c) //')
grep -qxF "Copyright: $notice" "$copyright" || fail "copyright lacks LICENSE's notice \"$notice\""
[ "$(grep -cx 'License: Expat' "$copyright")" = 2 ] || fail "copyright does not name the Expat licence for Files: * and give it"
# Only the licence text is indented, as a field's continuation lines.
text=$(grep '^ ' "$copyright" | sed 's/^ //; s/^\.$//')
diff <(echo "$text") <(sed -n '/^Permission/,$p' "$source/LICENSE") >/dev/null ||
    fail "copyright's licence text differs from LICENSE:
$(diff <(echo "$text") <(sed -n '/^Permission/,$p' "$source/LICENSE"))"

# The changelog is compressed as Debian's tools compress it (-9n: no name,
# no time), and its latest entry is this version.
changelog=$doc/changelog.gz
gzip -t "$changelog" || fail "changelog.gz is no gzip file"
[ "$(od -An -j3 -N7 -tx1 "$changelog" | tr -d ' \n')" = 00000000000203 ] ||
    fail "changelog.gz has a name or a time in its header, or not -9: $(od -An -N10 -tx1 "$changelog")"
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
top=$(zcat "$changelog" | head -n1)
[[ "$top" =~ ^vgapan\ \(([^\)]+)\)\  ]] || fail "changelog's first line is no entry: $top"
[ "${BASH_REMATCH[1]}" = "$project_version" ] ||
    fail "changelog's latest entry is ${BASH_REMATCH[1]}, the project is $project_version"
