#!/usr/bin/env bash
# Installs the dependencies, builds md2d and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
exec ./build/ui/md2d "$@"
