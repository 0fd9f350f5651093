#!/usr/bin/env bash
# Configures and builds md2d in ./build (Release): every target, or only the targets named as
# arguments (`bash tools/build.sh md2d` builds the program and what it links, no tests).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build -j"$(nproc)" "${targets[@]}"
