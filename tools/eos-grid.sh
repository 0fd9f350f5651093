#!/usr/bin/env bash
# An equation-of-state map: the compressibility factor Z over a grid of packing fraction eta and
# V-MAX (which sets the temperature, T about V-MAX^2 / 12), one md2d-batch run per state point,
# through md2d-grid (GNU parallel on this machine), drawn with gnuplot as Z against eta beside
# the hard-disc curve. At low V-MAX the attractive tail lowers Z below the hard-disc value; at
# high V-MAX the points fall on it.
#
# Usage: tools/eos-grid.sh [output folder]       (default build/eos-grid)
# ETAS, VMAXES and TIME (time units per point) override the grid, e.g.
#   ETAS="0.1 0.3" VMAXES="1 10" TIME=50 tools/eos-grid.sh
# The same grid runs on other machines or a cluster with md2d-grid's --executor ssh or slurm.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/eos-grid}"
export MD2D_BATCH="${MD2D_BATCH:-$PWD/build/tools/md2d-batch/md2d-batch}"
etas=(${ETAS:-0.05 0.1 0.15 0.2 0.25 0.3 0.35 0.4 0.45 0.5})
vmaxes=(${VMAXES:-0.5 1 3 10})
time_units="${TIME:-100}"
bash tools/install-deps.sh parallel gnuplot-nox >/dev/null
[ -x "$MD2D_BATCH" ] || bash tools/build.sh md2d-batch >/dev/null
grid_tool=(python3 tools/md2d-grid/md2d-grid)

# dt V-MAX = 0.025 at every V-MAX, so the same time takes 40 time / dt cycles.
mkdir -p "$out"
eta_list=$(IFS=,; echo "${etas[*]}")
for vmax in "${vmaxes[@]}"; do
    cycles=$(awk -v t="$time_units" -v v="$vmax" 'BEGIN { printf "%d", t * v / (20 * 0.025) + 0.999 }')
    "${grid_tool[@]}" make --eta "$eta_list" --vmax "$vmax" --particles 500 --dt-vmax 0.025 \
        --cycles "$cycles"
done | awk 'NR == 1 || !/^particles,/' >"$out/grid.csv"
"${grid_tool[@]}" run "$out/grid.csv" --out "$out/run"
"${grid_tool[@]}" gather "$out/run"
