#!/usr/bin/env bash
# Installs the dependencies, builds the md2d program alone (not the tests and benchmarks, which
# tools/test.sh builds) and starts it with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh md2d
exec ./build/ui/md2d "$@"
