#!/usr/bin/env bash
# Installs the dependencies, builds md2d and runs every test: the C++, Python and tools tests
# (ctest), then the web edition's (tools/test-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
bash tools/test-web.sh
