#!/usr/bin/env bash
# Fails when a tracked C++ file is not laid out as .clang-format says; `clang-format -i FILE`
# lays it out. Code kept as its upstream wrote it (core/third_party/) is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh >/dev/null
git ls-files -z '*.cpp' '*.h' ':!:core/third_party/**' | xargs -0 clang-format --dry-run -Werror
echo "clang-format: every tracked C++ file is laid out as .clang-format says"
