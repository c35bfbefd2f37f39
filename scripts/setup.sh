#!/usr/bin/env bash
# Installs the Debian packages one use of vgapan needs, and only those:
#   scripts/setup.sh [run]   building and running the program (scripts/run.sh)
#   scripts/setup.sh web     building and serving the page (scripts/web.sh)
#   scripts/setup.sh test    building and running every test (scripts/test.sh)
# Safe to run again: it installs only what is missing.
set -euo pipefail

# The compiler, the build tools and the libraries the program links.
run=(
  build-essential g++ cmake ninja-build
  libcli11-dev libpng-dev libgif-dev zlib1g-dev libsdl2-dev libx11-dev
)
# Emscripten, whose JavaScript modules Debian packages apart, and the
# server the page is served with.
web=(emscripten node-acorn nodejs python3)
# The second compiler and its sanitizers' runtime, the test libraries, the
# library the sixel benchmark compares against, the formatter, the X server,
# terminals and tools the end-to-end tests drive, what the package tests
# check with, and the browser the page is tested in.
test=(
  clang libclang-rt-14-dev clang-format libgtest-dev libbenchmark-dev libsixel-dev pkg-config
  tmux xvfb xauth xdotool x11-apps openbox xterm kitty
  man-db desktop-file-utils file dpkg-dev lintian
  chromium-headless-shell firefox-esr
)

case "${1:-run}" in
run) packages=("${run[@]}") ;;
web) packages=("${run[@]}" "${web[@]}") ;;
test)
  packages=("${run[@]}" "${web[@]}" "${test[@]}")
  # npm comes with some builds of nodejs and as a package of its own with Debian's.
  command -v npm >/dev/null || packages+=(npm)
  ;;
*)
  echo "usage: scripts/setup.sh [run|web|test]" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
