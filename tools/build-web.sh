#!/usr/bin/env bash
# Builds md2d's web edition into build-web/: the page (index.html and what it loads, nothing
# from elsewhere), the simulation compiled to WebAssembly for it, and batch/, md2d-batch for
# Node (node build-web/batch/batch.mjs, or node web/batch.mjs). Installs emscripten, Node.js
# and the npm packages of web/package-lock.json first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh emscripten nodejs
command -v npm >/dev/null || bash tools/install-deps.sh npm

# The npm packages exactly as locked, again only when the lock changed.
if [ ! -f web/node_modules/.package-lock.json ] ||
    [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

# emscripten's JavaScript optimizer finds Debian's acorn there.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web-cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web-cmake -j"$(nproc)"

# Assembled beside the old folder, then swapped in whole.
out=build-web
next=$(mktemp -d build-web.next.XXXXXX)
trap 'rm -rf "$next"' EXIT
cp web/page/* "$next"/
cp build-web-cmake/web/md2d-core.js build-web-cmake/web/md2d-core.wasm "$next"/
cp web/node_modules/uplot/dist/uPlot.iife.min.js web/node_modules/uplot/dist/uPlot.min.css "$next"/
cp web/node_modules/uplot/LICENSE "$next"/uPlot-LICENSE.txt
# The experiments' list, the one the desktop program compiles in; an empty one until there is
# one, so that the page finds a list either way.
mkdir "$next"/lab
if [ -f lab/experiments.json ]; then
    cp lab/experiments.json "$next"/lab/
else
    printf '{"version": 1, "experiments": []}\n' >"$next"/lab/experiments.json
fi
mkdir "$next"/batch
cp web/batch.mjs build-web-cmake/md2d-batch/md2d-batch.js \
    build-web-cmake/md2d-batch/md2d-batch.wasm "$next"/batch/
chmod -R a+rX "$next"
rm -rf "$out.old"
[ -e "$out" ] && mv "$out" "$out.old"
mv "$next" "$out"
rm -rf "$out.old"
trap - EXIT
echo "built $out/ (the page: $out/index.html; md2d-batch for Node: node web/batch.mjs)"
