#!/usr/bin/env bash
# The demonstration in a web page.
#   scripts/web.sh              builds the site into build-web/site/
#   scripts/web.sh serve [PORT] builds it and serves it on 127.0.0.1 (default port 8080)
#   scripts/web.sh test         builds it and runs the browser tests (headless Chromium)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
site=$root/build-web/site

build() {
    scripts/setup.sh
    # Debian's emscripten finds its JavaScript modules (acorn) only here.
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S host/web -B build-web/cmake -G Ninja >/dev/null
    cmake --build build-web/cmake
    mkdir -p "$site"
    cp host/web/page/index.html host/web/page/style.css host/web/page/page.js \
       host/web/page/png.js build-web/cmake/vgapan.js build-web/cmake/vgapan.wasm "$site/"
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
    build
    # The native build writes the dumps the page's must equal.
    cmake --preset default >/dev/null
    cmake --build --preset default --target vgapan
    (cd tests/web && npm ci --no-audit --no-fund --silent)
    node tests/web/run.mjs "$site" build/vgapan ;;
*)
    echo "usage: scripts/web.sh [build | serve [PORT] | test]" >&2
    exit 2 ;;
esac
