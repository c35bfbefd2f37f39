#!/usr/bin/env bash
# Builds vgapan as a user following the README's "Install" section would, on
# a fresh Debian 12 that has the listed packages and nothing else:
#   cmake -B b -DCMAKE_BUILD_TYPE=Release && cmake --build b && cmake --install b
# once for every way the optional libraries can be there (all of them, each
# one missing, none), each build without a warning, and with GCC and Clang
# where all are there. A required package taken away must stop the configure
# step with a message that names it.
# Needs root and debootstrap; the chroot is made once in DIR and kept.
# Usage: [JOBS=N] scripts/check-clean-build.sh DIR
set -euo pipefail
root=${1:?usage: scripts/check-clean-build.sh DIR}
cd "$(dirname "$0")/.."

# The README's list of build packages, and the optional libraries.
required=(g++ clang cmake make libcli11-dev libpng-dev libgif-dev)
optional=(libgtest-dev libbenchmark-dev libsixel-dev pkg-config libsdl2-dev libx11-dev)

if [ ! -x "$root/usr/bin/cmake" ]; then
    debootstrap --variant=minbase --include="$(IFS=,; echo "${required[*]}")" bookworm "$root"
fi
in_root() { chroot "$root" /usr/bin/env DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c "$1"; }
# Exactly these of the optional packages (libsdl2-dev needs libx11-dev).
with_only() {
    local remove=() p
    for p in "${optional[@]}"; do [[ " $* " == *" $p "* ]] || remove+=("$p"); done
    in_root "apt-get install -y -qq --no-install-recommends ${*:-} ${required[*]} >/dev/null
             apt-get remove -y -qq ${remove[*]:-} >/dev/null 2>&1 || true
             apt-get autoremove -y -qq >/dev/null"
}
rm -rf "$root/src" && mkdir "$root/src"
git archive HEAD | tar -x -C "$root/src"

build() { # NAME CXX: the README's commands, then a run of what was installed
    echo "check-clean-build: $1 with $2" >&2
    in_root "cd /src && rm -rf b /prefix
        CXX=$2 cmake -B b -DCMAKE_BUILD_TYPE=Release >configure.log 2>&1 || { cat configure.log; exit 1; }
        grep 'vgapan:' configure.log
        cmake --build b -j${JOBS:-$(nproc)} >b.log 2>&1 || { tail -40 b.log; exit 1; }
        if grep -E 'warning:|error:' b.log; then echo 'check-clean-build: not clean' >&2; exit 1; fi
        cmake --install b --prefix /prefix >/dev/null
        /prefix/bin/vgapan --version"
}
refused() { # PACKAGE [REMOVED...]: configure without it (and REMOVED) stops and names it
    local package=$1 removed=("$@")
    echo "check-clean-build: without $package" >&2
    in_root "apt-get remove -y -qq ${removed[*]} >/dev/null 2>&1
        cd /src && rm -rf b
        if cmake -B b -DCMAKE_BUILD_TYPE=Release >b.log 2>&1; then
            echo 'check-clean-build: configured without $package' >&2; exit 1
        fi
        # CMake wraps the message's lines.
        tr -s ' \\n' '  ' <b.log | grep -o 'vgapan: [^:]* not found: apt-get install $package' ||
            { cat b.log; exit 1; }
        apt-get install -y -qq --no-install-recommends ${removed[*]} >/dev/null"
}

with_only "${optional[@]}"
build "every optional library" g++
build "every optional library" clang++
bench_sixel=(libsixel-dev pkg-config)
with_only libbenchmark-dev "${bench_sixel[@]}" libsdl2-dev libx11-dev && build "no libgtest-dev" g++
with_only libgtest-dev "${bench_sixel[@]}" libsdl2-dev libx11-dev && build "no libbenchmark-dev" g++
# The sixel benchmark compares against libsixel, which pkg-config finds.
with_only libgtest-dev libbenchmark-dev libsdl2-dev libx11-dev && build "no libsixel-dev" g++
with_only libgtest-dev libbenchmark-dev "${bench_sixel[@]}" libx11-dev && build "no libsdl2-dev" g++
with_only libgtest-dev libbenchmark-dev "${bench_sixel[@]}" && build "no libx11-dev (nor libsdl2-dev)" g++
with_only && build "no optional library" g++
for package in libcli11-dev libgif-dev; do refused "$package"; done
echo "check-clean-build: every combination built, installed and ran" >&2
