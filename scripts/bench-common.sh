# shellcheck shell=bash
# Sourced by the scripts/bench-*.sh pieces: the dialogue's answers, the
# report of bench/run_program, medians, and the figures handed to
# scripts/bench.sh's summary.
#
# VGAPAN_BENCH_REPEATS  runs of each noisy figure, the median printed (3)
# VGAPAN_BENCH_SUMMARY  a file each figure is appended to as "name value"
#                       (bench.sh sets it; a piece run alone prints only)

# shellcheck disable=SC2034 # read by the pieces
repeats=${VGAPAN_BENCH_REPEATS:-3}

# The dialogue's answers, all defaults but the slugs and the mode, with `\n`
# (at a pipe) or `\r` (typed at a terminal) for Enter. Questions: step,
# width, height, sections, slugs, traces (a single key), mode.
answers() { printf '\\n\\n\\n\\n%s\\n\\n%s\\n' "$1" "$2"; }
typed_answers() { printf '\\r\\r\\r\\r%s\\r\\r%s\\r' "$1" "$2"; }

# The name=value lines of one run_program report, as the variables r_NAME.
report() {
  local line name
  unset "${!r_@}"
  while IFS= read -r line; do
    name=${line%%=*}
    [[ $name =~ ^[a-z_]+$ ]] && printf -v "r_$name" '%s' "${line#*=}"
  done
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Numbers as "a, b, c", each to `digits` decimals: the runs a median came from.
runs_list() {
  local digits=$1
  shift
  printf '%s\n' "$@" | awk -v f="%.${digits}f" '{ printf("%s" f, (NR > 1 ? ", " : ""), $1) } END { print "" }'
}

# A figure for the summary.
summary() {
  [ -n "${VGAPAN_BENCH_SUMMARY:-}" ] && echo "$1 $2" >>"$VGAPAN_BENCH_SUMMARY"
  return 0
}
