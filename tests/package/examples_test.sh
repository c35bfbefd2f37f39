#!/usr/bin/env bash
# Each example answer file gives the settings examples/README.md says, and
# the run ends by its frame limit, not by an answer left over as a key.
# Usage: examples_test.sh VGAPAN SOURCE_DIR
set -euo pipefail
vgapan=$1
examples=$2/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "examples_test: $*" >&2; exit 1; }

# What each file sets: its BIOS mode and its number of slugs.
declare -A settings=(
    [defaults.txt]="13 6"
    [traces-mode-12h.txt]="18 12"
    [crowd-mode-10h.txt]="16 20"
    [one-big-slug.txt]="13 1"
)
for path in "$examples"/*.txt; do
    file=$(basename "$path")
    [ -n "${settings[$file]:-}" ] || fail "$file: no settings for it in this test"
    read -r mode slugs <<<"${settings[$file]}"
    grep -q "^| \`$file\` | " "$examples/README.md" || fail "$file is not in examples/README.md"
    "$vgapan" --display=none --seed=42 --frames=20 --dump-state="$work/state.json" \
        <"$path" >/dev/null || fail "$file: vgapan failed"
    state=$(tr -d ' \n' <"$work/state.json")
    grep -q "\"mode\":$mode," <<<"$state" || fail "$file: not mode $mode: $state"
    grep -q '"frames":20,' <<<"$state" || fail "$file: the demo did not run its 20 frames: $state"
    found=$(grep -o '"color":' <<<"$state" | wc -l)
    [ "$found" -eq "$slugs" ] || fail "$file: $found slugs, not $slugs"
done
