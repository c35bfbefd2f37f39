#!/usr/bin/env bash
# What recording costs a real-time run: 300 frames of mode 12h (5.0 s of
# emulated time) with --display=none on the real clock, without a recording
# and at --record-scale 1, 3 and 8. Prints the wall time from start to exit,
# the peak memory, and what the recorder said about pictures it left out.
#
#   scripts/bench-record.sh [VGAPAN]
set -euo pipefail
cd "$(dirname "$0")/.."
vgapan=$(realpath "${1:-build/vgapan}")
[ -x "$vgapan" ] || { echo "bench-record: $vgapan is not built" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

printf '%-10s %10s %12s  %s\n' recording "wall (s)" "peak (KB)" "left out"
for scale in none 1 3 8; do
  args=()
  [ "$scale" = none ] || args=(--record=r.gif --record-scale="$scale")
  printf '\n\n\n\n\n\n3\n' | /usr/bin/time -f '%e %M' -o time.txt \
    "$vgapan" --display=none --clock=real --seed=5 --frames=300 "${args[@]}" >/dev/null 2>err.txt
  read -r wall peak < time.txt
  note=$(grep -o '[0-9]* of [0-9]* pictures' err.txt || echo 0)
  printf '%-10s %10s %12s  %s\n' "$scale" "$wall" "$peak" "$note"
done
