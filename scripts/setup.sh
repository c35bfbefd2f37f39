#!/usr/bin/env bash
# Installs every Debian package that building, running and testing vgapan
# needs. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential g++ clang cmake ninja-build pkg-config clang-format
  libgtest-dev libbenchmark-dev libcli11-dev libpng-dev libsdl2-dev libx11-dev libgif-dev
  libsixel-dev zlib1g-dev
  libclang-rt-14-dev tmux xvfb xauth xdotool x11-apps openbox man-db desktop-file-utils file
  xterm kitty emscripten node-acorn nodejs chromium-headless-shell
  firefox-esr
)
# npm comes with some builds of nodejs and as a package of its own with Debian's.
command -v npm >/dev/null || packages+=(npm)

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
