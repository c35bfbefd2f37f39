#!/usr/bin/env bash
# Each layering rule, broken once on a copy of the tree: the check must fail
# and name the rule. The unbroken copy must pass.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
check="$source_dir/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# file to break | line to add | words the failure must name
cases=(
  "PROGRAMS/demo_loop.cpp|#include \"pc/machine.h\"|the program sees only pc/pc.h"
  "vga/vga.h|#include \"host/posix/fd_io.h\"|the program sees only pc/pc.h"
  "pc/keyboard.cpp|#include \"host/keys/key_decoder.h\"|pc/ must not see the host"
  "pc/vga_scan.cpp|#include <SDL.h>|pc/ must not see the host"
  "host/terminal/cells.cpp|#include <SDL.h>|only host/window/ uses SDL and X11"
  "host/app/options.cpp|#include <X11/Xlib.h>|only host/window/ uses SDL and X11"
  "host/window/presenter.cpp|#include <png.h>|only host/files/ uses libpng and giflib"
  "host/terminal/screen.cpp|#include <gif_lib.h>|only host/files/ uses libpng and giflib"
  "host/posix/signals.cpp|#include <CLI/CLI.hpp>|only host/app/ uses CLI11"
  "host/files/dumps.cpp|#include \"PROGRAMS/demo.h\"|only the composition root"
  "host/terminal/terminal_display.cpp|#include \"vga/vga.h\"|only the composition root"
  "host/terminal/cells.cpp|#include \"host/window/presenter.h\"|host/terminal/ does not use host/window/"
  "host/picture/draw_plan.cpp|#include <SDL.h>|only host/window/ uses SDL and X11"
  "host/picture/frame_slot.h|#include \"host/window/drawing.h\"|host/picture/ does not use host/window/"
  "host/posix/signals.cpp|#include \"host/terminal/terminal_display.h\"|host/posix/ does not use host/terminal/"
  "host/keys/key_decoder.cpp|#include \"host/backend_factory.h\"|does not reach the composition root"
  "host/web/page_display.cpp|#include \"PROGRAMS/demo.h\"|only the composition root"
  "host/web/page_clock.cpp|#include \"host/app/options.h\"|host/web/ does not use host/app/"
  "host/terminal/cells.cpp|#include \"host/app/options.h\"|host/terminal/ does not use host/app/"
  "host/machine/machine_setup.cpp|#include \"host/posix/fd_io.h\"|host/machine/ does not use host/posix/"
  "host/values/whole_number.h|#include \"host/posix/fd_io.h\"|host/values/ does not use host/posix/"
)

copy_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts"
  cp -r "$source_dir"/{PROGRAMS,vga,pc,host} "$work/tree/"
}

copy_tree
if ! bash "$check" "$work/tree" 2>"$work/err"; then
  echo "the unbroken tree fails the check:" >&2; cat "$work/err" >&2; exit 1
fi
for c in "${cases[@]}"; do
  IFS='|' read -r file line words <<<"$c"
  copy_tree
  printf '%s\n' "$line" >>"$work/tree/$file"
  if bash "$check" "$work/tree" 2>"$work/err"; then
    echo "FAIL: $file with '$line' passed the check" >&2; status=1
  elif ! grep -qF "$words" "$work/err"; then
    echo "FAIL: $file with '$line' failed without '$words':" >&2; cat "$work/err" >&2; status=1
  else
    echo "ok: $file with '$line': $(head -1 "$work/err")"
  fi
done
exit $status
