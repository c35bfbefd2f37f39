#!/usr/bin/env bash
# The layering rules, checked on every #include:
# - the program's code (PROGRAMS/, vga/) includes only pc/pc.h, its own
#   headers and the standard library;
# - pc/ includes nothing of the host or the program;
# - in host/, only the composition roots (main.cpp, backend_factory.*, and
#   the page's web/main.cpp) and the program's state view
#   (state/program_view.cpp) reach PROGRAMS/ or vga/;
# - each host folder includes only the libraries of its own concern: SDL and
#   X11 in window/ (its picture/ has neither), libpng and giflib in files/, CLI11 in app/, zlib in
#   terminal/;
# - a host folder includes another only where its library links it.
# With a directory argument, that tree is checked instead of this one.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
status=0
fail() { echo "$1" >&2; status=1; }

# Which host folders each host folder may include (besides itself and pc/).
declare -A may_use=(
  [pixels]="" [posix]="" [keys]="" [values]="" [backend]="" [machine]="keys" [app]="backend posix values" [state]=""
  [files]="state posix keys pixels" [terminal]="backend posix"
  [picture]="pixels"
  [window]="picture backend keys pixels files posix state" [web]="state pixels keys values machine"
)

while IFS= read -r line; do
  file=${line%%:*}
  # Matched in the shell, not by a process a line: the check runs often.
  [[ ${line#*:} =~ include[[:space:]]*[\<\"]([^\>\"]+)[\>\"] ]] || continue
  header=${BASH_REMATCH[1]}
  case "$file" in
    PROGRAMS/*|vga/*)
      case "$header" in
        pc/pc.h|vga/*|PROGRAMS/*) ;;
        */*|*.h) fail "$file includes $header: the program sees only pc/pc.h" ;;
      esac ;;
    pc/*)
      case "$header" in
        host/*|SDL*|X11/*|png.h|gif_lib.h|CLI/*|PROGRAMS/*|vga/*)
          fail "$file includes $header: pc/ must not see the host or the program" ;;
      esac ;;
    host/*/*)
      folder=${file#host/}; folder=${folder%%/*}
      case "$header" in
        PROGRAMS/*|vga/*)
          [ "$file" = host/state/program_view.cpp ] || [ "$file" = host/web/main.cpp ] ||
            fail "$file includes $header: only the composition root and state/program_view.cpp read the program" ;;
        SDL*|X11/*)
          [ "$folder" = window ] || fail "$file includes $header: only host/window/ uses SDL and X11" ;;
        png.h|pngconf.h|gif_lib.h)
          [ "$folder" = files ] || fail "$file includes $header: only host/files/ uses libpng and giflib" ;;
        CLI/*)
          [ "$folder" = app ] || fail "$file includes $header: only host/app/ uses CLI11" ;;
        zlib.h)
          [ "$folder" = terminal ] || fail "$file includes $header: only host/terminal/ uses zlib" ;;
        host/*/*)
          other=${header#host/}; other=${other%%/*}
          if [ "$other" != "$folder" ] && [[ " ${may_use[$folder]-} " != *" $other "* ]]; then
            fail "$file includes $header: host/$folder/ does not use host/$other/"
          fi ;;
        host/*)
          fail "$file includes $header: a host folder does not reach the composition root" ;;
      esac ;;
  esac
done < <(grep -rHn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' \
           PROGRAMS vga pc host 2>/dev/null | sed -E 's/^([^:]+):[0-9]+:/\1:/')
exit $status
