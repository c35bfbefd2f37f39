#!/usr/bin/env bash
# The demonstration in a web page.
#   scripts/web.sh              builds the site into build-web/site/
#   scripts/web.sh serve [PORT] builds it and serves it on 127.0.0.1 (default port 8080)
#   scripts/web.sh test         builds it and runs the browser tests (headless Chromium and Firefox;
#                               VGAPAN_BROWSERS=chromium or =firefox for one)
#   scripts/web.sh bench        the page's figures: wasm against native frame time, page
#                               weight, navigation to first picture, main-thread busy share
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
site=$root/build-web/site

build() {
    scripts/setup.sh "${setup:-web}"
    # Debian's emscripten finds its JavaScript modules (acorn) only here.
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S host/web -B build-web/cmake -G Ninja >/dev/null 2>&1 ||
        emcmake cmake -S host/web -B build-web/cmake -G Ninja
    cmake --build build-web/cmake
    rm -rf "$site"
    mkdir -p "$site"
    cp host/web/page/*.html host/web/page/*.css host/web/page/*.js build-web/cmake/scan_codes.js \
       build-web/cmake/vgapan.js build-web/cmake/vgapan.wasm "$site/"
    # The .wasm's size, for the progress shown while it loads: a server may
    # send it compressed, or give no length at all.
    echo "export const WASM_BYTES = $(stat -c %s build-web/cmake/vgapan.wasm);" > "$site/wasm_size.js"
    # The program's icon.
    cp packaging/vgapan.png "$site/favicon.png"
    echo "web.sh: the page is in ${site#"$root"/}/" >&2
}

case "${1:-build}" in
build)
    build ;;
serve)
    port=${2:-8080}
    build
    echo "Serving http://127.0.0.1:$port/ (Ctrl+C stops)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" ;;
test)
    setup=test build
    # The native build writes the dumps the page's must equal.
    cmake --preset default >/dev/null
    cmake --build --preset default --target vgapan
    (cd tests/web && npm ci --no-audit --no-fund --silent)
    export VGAPAN_SITE=$site VGAPAN_NATIVE=$root/build/vgapan
    # One file at a time: each drives its own browser against one server.
    # Node before 20.10 (Debian 12 has 18) has no --test-concurrency, so
    # there the files are run in turn. No test takes more than a few tens
    # of seconds; a hung one ends at the limit. The suite runs in Chromium,
    # then in Firefox (over WebDriver BiDi).
    # (Each test carries its own limit too, in tests/web/timed.mjs, for the
    # Node that has no --test-timeout: Debian 12's 18.)
    limit=()
    node --test-timeout=1 -e '' 2>/dev/null && limit=(--test-timeout=120000)
    status=0
    # The WebAssembly scan-out against the plain per-pixel rule.
    cmake --build build-web/cmake --target planar_check
    timeout 60 node build-web/cmake/planar_check.js || status=1
    for browser in ${VGAPAN_BROWSERS:-chromium firefox}; do
        echo "== The browser tests in $browser" >&2
        if node --test-concurrency=1 -e '' 2>/dev/null; then
            VGAPAN_BROWSER=$browser node --test --test-concurrency=1 "${limit[@]}" tests/web/ || status=1
        else
            for file in tests/web/*.test.mjs; do
                VGAPAN_BROWSER=$browser node --test "${limit[@]}" "$file" || status=1
            done
        fi
    done
    exit "$status" ;;
bench)
    build
    cmake --build build-web/cmake --target web_frame_time
    # The same source natively, as the native build compiles it.
    c++ -std=c++20 -O2 -DNDEBUG -I. bench/web_frame_time.cpp host/keys/frame_limit.cpp pc/*.cpp vga/*.cpp PROGRAMS/*.cpp \
        -o build-web/native_frame_time
    (cd tests/web && npm ci --no-audit --no-fund --silent)
    frames=20000
    echo "== One demo frame, 20 slugs, mode 0Dh, virtual clock ($frames frames, three rounds) =="
    for round in 1 2 3; do
        for work in scanned alone; do
            native=$(build-web/native_frame_time $frames $work)
            wasm=$(node build-web/cmake/web_frame_time.js $frames $work)
            awk -v n="$native" -v w="$wasm" -v r="$round" -v k="$work" 'BEGIN {
                what = k == "alone" ? "the program alone      " : "every frame scanned out"
                printf "round %d, %s: native %.1f us, wasm (node) %.1f us, ratio %.2f (target <= 1.5)\n",
                       r, what, 1000 * n, 1000 * w, w / n }'
        done
    done
    echo "== Page weight, gzip -9 =="
    total=0
    for f in "$site"/*; do
        size=$(gzip -9c "$f" | wc -c)
        total=$((total + size))
        printf '%-14s %7d bytes\n' "${f##*/}" "$size"
    done
    printf 'total          %7d bytes = %d KB (target <= 250 KB)\n' "$total" $((total / 1024))
    echo "== In headless Chromium =="
    node tests/web/figures.mjs "$site" ;;
*)
    echo "usage: scripts/web.sh [build | serve [PORT] | test | bench]" >&2
    exit 2 ;;
esac
