#!/bin/sh
# The browser edition: the machine and both programs compiled to WebAssembly by Debian's
# emscripten, built into build-web/site, a static site any web server can host.
#   scripts/web.sh           installs what the build needs, builds the site
#   scripts/web.sh serve     builds, then serves the site at http://localhost:8000 (PORT=N)
#   JOBS=N scripts/web.sh    limits the parallel build jobs
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
case "${1:-}" in
    "" | serve) ;;
    *) echo "usage: $0 [serve]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh" --for-web

launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"

# The build's own tools (the font generator, the asset compiler) run here, natively.
cmake -S "$root" -B "$root/build-web/tools" -DPRISM_SDL=OFF -DPRISM_TESTS=OFF \
    -DPRISM_BENCH=OFF $launcher >/dev/null
cmake --build "$root/build-web/tools" -j"$jobs" --target fontgen assetc

# Debian's emscripten finds Debian's acorn only through NODE_PATH.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH
emcmake cmake -S "$root" -B "$root/build-web" -DCMAKE_BUILD_TYPE=Release \
    -DPRISM_NATIVE_TOOLS="$root/build-web/tools" $launcher >/dev/null
cmake --build "$root/build-web" -j"$jobs"
echo "The site is in $root/build-web/site"

if [ "${1:-}" = serve ]; then
    port=${PORT:-8000}
    echo "Serving it at http://localhost:$port (Ctrl+C ends)"
    cd "$root/build-web/site"
    exec python3 -m http.server "$port" --bind 127.0.0.1
fi
