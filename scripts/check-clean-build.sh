#!/usr/bin/env bash
# Builds vgapan as a packager would, on a fresh Debian 12 with only the
# runtime libraries' -dev packages (no GoogleTest, Google Benchmark or
# clang-format): `cmake -B b -DCMAKE_BUILD_TYPE=Release && cmake --build b`
# with GCC and with Clang, then `cmake --install` into a temporary prefix.
# Needs root and debootstrap; the chroot is made once in DIR and kept.
# Usage: [JOBS=N] scripts/check-clean-build.sh DIR
set -euo pipefail
root=${1:?usage: scripts/check-clean-build.sh DIR}
cd "$(dirname "$0")/.."
if [ ! -x "$root/usr/bin/cmake" ]; then
    debootstrap --variant=minbase \
        --include=g++,clang,cmake,make,libcli11-dev,libpng-dev,libgif-dev,libsdl2-dev,libx11-dev \
        bookworm "$root" http://deb.debian.org/debian
fi
rm -rf "$root/src" && mkdir "$root/src"
git archive HEAD | tar -x -C "$root/src"
for cxx in g++ clang++; do
    echo "check-clean-build: $cxx" >&2
    chroot "$root" /bin/bash -euo pipefail -c "
        cd /src && rm -rf /b /prefix
        CXX=$cxx cmake -B /b -DCMAKE_BUILD_TYPE=Release
        cmake --build /b -j${JOBS:-$(nproc)} 2>&1 | tee /b/build.log
        if grep -E 'warning|error' /b/build.log; then echo 'check-clean-build: not clean' >&2; exit 1; fi
        cmake --install /b --prefix /prefix
        (cd /prefix && find . -type f | sort)
        /prefix/bin/vgapan --version"
done
echo "check-clean-build: both compilers built, installed and ran" >&2
