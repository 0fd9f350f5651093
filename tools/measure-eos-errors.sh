#!/usr/bin/env bash
# Measures whether md2d's reported errors of Z are right, and whether Z is a straight line in
# dt, by the spread of independent runs; and how far the extrapolated Z0 is from the exact one.
#
# For each packing fraction eta it runs RUNS independent series of hot discs (V-MAX 10,
# md2d-batch --dt-series STEPS from dt = 0.0025, CYCLES cycles at the first time step), their
# DENSITY texts N / L differing in the 13th digit, DENSITY (1 + j 1e-13) for j = 0, 1, ...: the
# same state to 1e-12, and the chaos parts the runs' trajectories within 6 time units at eta
# 0.6, 16 at 0.2 and 28 at 0.1 (md2d's random generator is never reseeded, so they start from
# the same set-up and share only that first stretch). Per time step and for Z0 it prints the
# mean Z with its error (the spread over sqrt RUNS), the reported errors' root mean square, the
# spread (standard deviation) and their ratio with its uncertainty 1 / sqrt(2 (RUNS - 1)), and
# for each time step the residual of the weighted straight line in dt through the means. Beside
# them the exact Z of hard discs at the same N, the mean of 4 runs of md2d-hard-discs.
#
# Usage: tools/measure-eos-errors.sh [eta ...]   (default 0.45 0.55 0.6)
# Environment: MD2D_BATCH, MD2D_HARD_DISCS (default the build's), PARTICLES (500), RUNS (16),
# STEPS (4), CYCLES (6000: 300 time units), JOBS (runs at once, the number of processors).
# README.md's figures are from runs of this kind, the same command lines (RUNS 8 to 32 with
# STEPS 4 and 3, 16 with STEPS 3 and CYCLES 24000; the exact Z from 12 to 36 seeds).
set -euo pipefail
cd "$(dirname "$0")/.."
batch="${MD2D_BATCH:-build/tools/md2d-batch/md2d-batch}"
hard_discs="${MD2D_HARD_DISCS:-build/tools/hard-discs/md2d-hard-discs}"
if [ ! -x "$batch" ] || [ ! -x "$hard_discs" ]; then
    bash tools/install-deps.sh
    bash tools/build.sh md2d-batch md2d-hard-discs >/dev/null
fi
etas=("$@")
[ "${#etas[@]}" -gt 0 ] || etas=(0.45 0.55 0.6)
particles=${PARTICLES:-500}
runs=${RUNS:-16}
steps=${STEPS:-4}
cycles=${CYCLES:-6000}
jobs=${JOBS:-$(nproc)}

# One series: eta, j -> a line "eta row dt Z error" for each of its rows (the last at dt = 0).
series_one() {
    local eta=$1 j=$2 density
    density=$(awk -v eta="$eta" -v n="$particles" -v j="$j" 'BEGIN {
        pi = atan2(0, -1); printf "%.17g", n * sqrt(4 * eta / (9 * pi) / n) * (1 + j * 1e-13) }')
    "$batch" --quiet --particles "$particles" --density "$density" --dt 0.0025 --vmax 10 \
        --cycles "$cycles" --dt-series "$steps" |
        awk -F, -v eta="$eta" 'NR > 1 { print eta, NR - 2, $1, $7, $8 }'
}
# One exact run: eta, seed -> "eta exact Z error", about 4 million collisions at T = 1.
exact_one() {
    local eta=$1 seed=$2 time
    time=$(awk -v e="$eta" -v n="$particles" 'BEGIN {
        pi = atan2(0, -1); z = (1 + e^2/8 + e^3/18 - 4*e^4/21) / (1 - e)^2
        printf "%.0f", 8e6 / (n * 2 * (4 * e / (9 * pi)) * 3 * ((z - 1) / (2 * e)) * sqrt(pi)) }')
    "$hard_discs" --particles "$particles" --packing-fraction "$eta" --time "$time" \
        --seed "$seed" |
        awk -F, -v eta="$eta" '$1 == "compressibility" { print eta, "exact", $2, $3 }'
}
export -f series_one exact_one
export batch hard_discs particles steps cycles

results=$(for eta in "${etas[@]}"; do
    for ((j = 0; j < runs; ++j)); do echo "series_one $eta $j"; done
    for seed in 1 2 3 4; do echo "exact_one $eta $seed"; done
done | xargs -P "$jobs" -L 1 bash -c '"$0" "$1" "$2"')

for eta in "${etas[@]}"; do
    awk -v eta="$eta" -v steps="$steps" -v runs="$runs" -v n="$particles" -v c="$cycles" '
        $1 != eta { next }
        $2 == "exact" { w = 1 / ($4 * $4); xw += w; xs += w * $3; next }
        { k = $2; dt[k] = $3; m[k]++; s[k] += $4; s2[k] += $4 * $4; e2[k] += $5 * $5 }
        END {
            exact = xs / xw; exactError = 1 / sqrt(xw)
            printf "eta %s: %d series of %d particles, %d cycles at dt 0.0025; ", eta, runs, n, c
            printf "exact Z %.4f +- %.4f\n", exact, exactError
            for (k = 0; k <= steps; ++k) {
                mean[k] = s[k] / m[k]
                sd[k] = sqrt((s2[k] - m[k] * mean[k] * mean[k]) / (m[k] - 1))
                err[k] = sqrt(e2[k] / m[k])
                sem[k] = sd[k] / sqrt(m[k])
            }
            # The weighted line through the means at the time steps.
            for (k = 0; k < steps; ++k) {
                w = 1 / (sem[k] * sem[k])
                sw += w; sx += w * dt[k]; sy += w * mean[k]; sxx += w * dt[k] * dt[k]
                sxy += w * dt[k] * mean[k]
            }
            d = sw * sxx - sx * sx; a = (sxx * sy - sx * sxy) / d; b = (sw * sxy - sx * sy) / d
            printf "%-10s %-8s %-7s %-7s %-7s %-13s %s\n", "dt", "Z", "+-", "error", "spread",
                "spread/error", "residual (its errors)"
            for (k = 0; k <= steps; ++k) {
                line = sprintf("%-10.7f %-8.4f %-7.4f %-7.4f %-7.4f %.2f +- %.2f", dt[k] + 0,
                    mean[k], sem[k], err[k], sd[k], sd[k] / err[k],
                    sd[k] / err[k] / sqrt(2 * (m[k] - 1)))
                if (k < steps) {
                    r = mean[k] - (a + b * dt[k])
                    line = line sprintf("   %+.4f (%+.1f)", r, r / sem[k])
                } else {
                    line = line sprintf("   Z0 - exact %+.3f %% (%+.1f)",
                        100 * (mean[k] - exact) / exact,
                        (mean[k] - exact) / sqrt(sem[k] * sem[k] + exactError * exactError))
                }
                print line
            }
        }' <<<"$results"
done
