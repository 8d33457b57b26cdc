#!/usr/bin/env bash
# The game in the browser: installs what is missing, builds the WebAssembly build into
# build-web/ and its site into build-web/site/, and serves it.
#
#   tools/web.sh [serve] [PORT] [--lan]   build, then serve on 127.0.0.1:PORT (default 8080);
#                                         --lan: on every address, for a tablet nearby
#   tools/web.sh build                    only build
#   tools/web.sh test                     build, then run the browser tests (tests/web)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=serve port=8080 host=127.0.0.1
for arg in "$@"; do
  case "$arg" in
    serve | build | test) mode=$arg ;;
    --lan) host=0.0.0.0 ;;
    [0-9]*) port=$arg ;;
    *) echo "usage: tools/web.sh [serve [PORT] [--lan] | build | test]" >&2; exit 2 ;;
  esac
done

# What the desktop build needs generates the assets too; then the browser's own tools.
tools/deps.sh emscripten libstb-dev chromium
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "web.sh: $tool is missing (Node.js 18 or newer)" >&2; exit 1; }
done

# Debian's emcc finds its JavaScript modules only here.
export NODE_PATH=/usr/share/nodejs
if [ ! -f build-web/build.ninja ]; then
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DMALLDAY_WERROR=ON
fi
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 6)) && jobs=6
cmake --build build-web -j"$jobs"

case "$mode" in
  build) echo "The site is in build-web/site/" ;;
  serve) exec node tools/web_serve.js --dir build-web/site --host "$host" --port "$port" ;;
  test)
    # The pinned test packages; puppeteer-core drives Debian's chromium, never a download.
    if [ ! -d tests/web/node_modules/puppeteer-core ]; then
      (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
    fi
    (cd tests/web && node --test --test-concurrency=1 .)
    ;;
esac
