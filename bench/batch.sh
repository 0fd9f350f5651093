#!/usr/bin/env bash
# Times md2d-batch over 10,000 integration steps (500 cycles) at N = 500, dt = 0.005, for the
# sparse (density 0.5, L = 1000) and dense (density 25, L = 20) systems.
# Usage: bench/batch.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
batch="${1:-build}/tools/md2d-batch/md2d-batch"
for density in 0.5 25; do
    args=(--particles 500 --density "$density" --dt 0.005 --cycles 500 --table none)
    best=""
    for _ in 1 2 3 4 5; do
        start=$(date +%s.%N)
        "$batch" "${args[@]}"
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    printf 'density %-4s 10000 steps: best of 5 %.3f s = %.2f us per step\n' "$density" "$best" \
        "$(echo "$best * 100" | bc -l)"
done
