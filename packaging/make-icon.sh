#!/usr/bin/env bash
# Makes packaging/vgapan.png, the icon, from a screenshot of a seeded
# headless run: mode 12h (square pixels), big slugs with long trails, the
# middle 480 x 480 of the 640 x 480 picture scaled to 128 x 128.
# Usage: packaging/make-icon.sh [VGAPAN]   (default: build/vgapan)
# Needs netpbm (apt-get install netpbm).
set -euo pipefail
cd "$(dirname "$0")/.."
vgapan=${1:-build/vgapan}
for tool in pngtopam pamcut pamscale pamtopng; do
    command -v "$tool" >/dev/null || { echo "make-icon.sh: $tool not found: apt-get install netpbm" >&2; exit 1; }
done
shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
# Step 3, slugs 22 x 18, 30 sections, 14 slugs, no traces, mode 12h.
printf '3\n22\n18\n30\n14\n\n3\n' |
    "$vgapan" --display=none --seed=3 --frames=300 --screenshot="$shot" >/dev/null
pngtopam "$shot" | pamcut -left 80 -top 0 -width 480 -height 480 |
    pamscale -width 128 -height 128 | pamtopng > packaging/vgapan.png
echo "make-icon.sh: wrote packaging/vgapan.png" >&2
