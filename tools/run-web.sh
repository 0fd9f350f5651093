#!/usr/bin/env bash
# Builds md2d's web edition and serves it on this computer: open the address it prints
# (http://127.0.0.1:8000/ by default) in a browser; Ctrl-C stops the server.
#
#   bash tools/run-web.sh [--port N] [--root DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build-web.sh
exec node tools/serve-web.mjs "$@"
