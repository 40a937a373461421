#!/usr/bin/env bash
# Builds the browser version (make web): the native build's generated sources and demo song,
# then the program for WebAssembly with Debian's Emscripten, into WEB_TREE.
#
#   tools/web_build.sh NATIVE_TREE WEB_TREE JOBS
set -euo pipefail
native=$1 web=$2 jobs=$3
root=$(cd "$(dirname "$0")/.." && pwd)

# Debian's Emscripten finds its JavaScript parser through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# It keeps its prebuilt system libraries in a cache that it locks and writes to; a user who
# cannot write there gets a private cache of links to them.
system_cache=/usr/share/emscripten/cache
if [ -z "${EM_CACHE:-}" ] && [ -d "$system_cache" ] && [ ! -w "$system_cache" ]; then
  export EM_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/ondascope/emscripten
  if [ ! -d "$EM_CACHE" ]; then
    mkdir -p "$(dirname "$EM_CACHE")"
    cp -rs "$system_cache" "$EM_CACHE"
  fi
fi

cmake --build "$native" -j "$jobs" --target web_inputs
if [ ! -f "$web/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release \
    -DONDASCOPE_WEB_INPUTS="$(cd "$native" && pwd)"
fi
cmake --build "$web" -j "$jobs"
