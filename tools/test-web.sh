#!/usr/bin/env bash
# Builds the web edition and runs its tests: md2d-batch in WebAssembly and the page's module
# against the native md2d-batch, and the page itself in Debian's Chromium (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh chromium
bash tools/build-web.sh
# The native program the WebAssembly is compared with.
[ -x build/tools/md2d-batch/md2d-batch ] || bash tools/build.sh md2d-batch
node --test tests/web/batch.test.mjs tests/web/module.test.mjs tests/web/page.test.mjs
