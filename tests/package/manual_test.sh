#!/usr/bin/env bash
# The manual page covers every option --help lists, the keys, the exit codes,
# the files and the environment, and man renders it without a warning.
# Usage: manual_test.sh VGAPAN MANUAL_PAGE (vgapan.6 or vgapan.6.gz)
set -euo pipefail
vgapan=$1
page=$2
fail() { echo "manual_test: $*" >&2; exit 1; }

# The page's source with roff's escaped hyphens as plain ones.
source_text=$(zcat -f "$page" | sed 's/\\-/-/g')

options=$("$vgapan" --help | grep -oE '^  (-[A-Za-z],)?--[a-z-]+' | sed 's/^ *//' | tr ',' '\n')
[ "$(echo "$options" | wc -l)" -ge 10 ] || fail "too few options read from --help: $options"
for option in $options; do
    grep -qF -- "$option" <<<"$source_text" || fail "$option is in --help but not in the manual"
done

for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
    grep -qx "\.SH \"\?$section\"\?" <<<"$source_text" || fail "no section $section"
done
head -n1 <<<"$source_text" | grep -q '^\.TH VGAPAN 6 ' || fail "not a section 6 page"
for code in 0 1 2 100 101 255; do
    grep -qx "\.B $code" <<<"$source_text" || fail "exit status $code is not described"
done
for word in DISPLAY COLORTERM TERM Alt+Enter Ctrl+F5 Ctrl+Shift+F5 Ctrl+Alt+F5 vgapan-NNNN.png vgapan-NNNN.gif; do
    grep -qF -- "$word" <<<"$source_text" || fail "$word is not in the manual"
done

if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns: $warnings"
fi
