#!/usr/bin/env bash
# Installs the dependencies, builds the md2d program and md2d-batch (not the tests and
# benchmarks, which tools/test.sh builds) and starts md2d with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh md2d md2d-batch
echo "run.sh: the programs are build/ui/md2d, build/tools/md2d-batch/md2d-batch and" \
    "tools/md2d-grid/md2d-grid; 'cmake --install build' or the Debian package" \
    "(tools/package.sh) puts them on the PATH" >&2
exec ./build/ui/md2d "$@"
