#!/usr/bin/env bash
# The layering rule: the program's code (PROGRAMS/, vga/) includes only
# pc/pc.h, its own headers and the standard library; pc/ includes no host
# or SDL header.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#include *[<"]([^>"]+)[>"].*/\1/' <<<"${line#*:}")
  case "$file" in
    PROGRAMS/*|vga/*)
      case "$header" in
        pc/pc.h|vga/*|PROGRAMS/*) ;;
        */*|*.h) echo "$file includes $header: the program sees only pc/pc.h" >&2; status=1 ;;
      esac ;;
    pc/*)
      case "$header" in
        host/*|SDL*|PROGRAMS/*|vga/*) echo "$file includes $header: pc/ must not see the host or the program" >&2; status=1 ;;
      esac ;;
  esac
done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include' PROGRAMS/*.{h,cpp} vga/*.{h,cpp} pc/*.{h,cpp} 2>/dev/null | sed -E 's/^([^:]+):[0-9]+:/\1:/')
exit $status
