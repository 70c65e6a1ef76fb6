#!/bin/sh
# Builds the web page with Emscripten: tools/build_web.sh NATIVE_BUILD OUT [JOBS]
# NATIVE_BUILD is a built native folder (its converted fonts go into the
# page); the page ends up in OUT (index.html, page.js, page.css, kelvano.svg,
# kelvano.js, kelvano.wasm, each with a .gz copy beside it, and a .br one
# where brotli is installed) and nothing else, the objects in OUT-obj.
set -eu
native=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
jobs=${3:-2}
src=$(cd "$(dirname "$0")/.." && pwd)
# Emscripten's JavaScript optimiser finds Debian's acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$src" -B "$out-obj" -DCMAKE_BUILD_TYPE=Release \
  -DKELVANO_NATIVE_BUILD="$native" -DKELVANO_WEB_OUT="$out" >/dev/null
cmake --build "$out-obj" -j "$jobs"
