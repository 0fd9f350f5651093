#!/usr/bin/env bash
# Measures how the compressibility factor Z of hot discs depends on the time step, and how that
# bias follows the mean overlap at which collisions are found.
#
# For each packing fraction eta and each dt V-MAX it runs N particles at V-MAX 10 (T about 8,
# where the Lennard-Jones tail is negligible) for the same simulated time, and prints Z with
# its block-averaged error and collision_overlap, the mean overlap 3 - r at detection in core
# diameters. Per eta it fits Z = Z0 (1 - B overlap) by weighted least squares and prints B
# with its error: the coefficient EstimatedCompressibilityBias carries.
#
# Usage: tools/measure-time-step-bias.sh [eta ...]   (default 0.1 0.2 0.3 0.4 0.5)
# Environment: MD2D_BATCH (default build/tools/md2d-batch/md2d-batch), PARTICLES (200),
# TIME (simulated time per run, 2000), STEPS (dt V-MAX values, "0.01 0.02 0.04 0.08"),
# JOBS (runs at once, the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
batch="${MD2D_BATCH:-build/tools/md2d-batch/md2d-batch}"
if [ ! -x "$batch" ]; then
    bash tools/install-deps.sh
    bash tools/build.sh md2d-batch >/dev/null
fi
etas=("$@")
[ "${#etas[@]}" -gt 0 ] || etas=(0.1 0.2 0.3 0.4 0.5)
particles=${PARTICLES:-200}
time=${TIME:-2000}
read -r -a steps <<<"${STEPS:-0.01 0.02 0.04 0.08}"
jobs=${JOBS:-$(nproc)}
vmax=10

# One run: eta, dt V-MAX -> "eta dtv Z error overlap".
run_one() {
    local eta=$1 dtv=$2
    local density dt cycles summary
    # DENSITY = N / L with n = N / L^2 = 4 eta / (9 pi) for discs of diameter 3.
    density=$(awk -v eta="$eta" -v n="$particles" \
        'BEGIN { pi = atan2(0, -1); printf "%.17g", n * sqrt(4 * eta / (9 * pi) / n) }')
    dt=$(awk -v x="$dtv" -v v="$vmax" 'BEGIN { printf "%.17g", x / v }')
    cycles=$(awk -v t="$time" -v dt="$dt" 'BEGIN { printf "%d", t / (20 * dt) + 0.5 }')
    summary=$("$batch" --quiet --particles "$particles" --density "$density" --dt "$dt" \
        --vmax "$vmax" --cycles "$cycles" --table summary)
    awk -F, -v eta="$eta" -v dtv="$dtv" '
        $1 == "compressibility" { z = $2; e = $3 }
        $1 == "collision_overlap" { o = $2 }
        END { print eta, dtv, z, e, o }' <<<"$summary"
}
export -f run_one
export batch particles time vmax

results=$(for eta in "${etas[@]}"; do for dtv in "${steps[@]}"; do echo "$eta $dtv"; done; done |
    xargs -P "$jobs" -n 2 bash -c 'run_one "$0" "$1"' | sort -g -k1,1 -k2,2)

echo "eta dtVMAX Z error overlap"
echo "$results"
echo
# Weighted least squares of Z against the overlap per eta: Z = a + b o, so Z0 = a and
# B = -b / a; the errors from the fit's covariance.
echo "eta Z0 Z0_error B B_error chi2/dof"
awk '
    { w = 1 / ($4 * $4); S[$1] += w; Sx[$1] += w * $5; Sy[$1] += w * $3
      Sxx[$1] += w * $5 * $5; Sxy[$1] += w * $5 * $3; n[$1]++
      row[$1, n[$1]] = $0 }
    END {
        for (eta in S) {
            d = S[eta] * Sxx[eta] - Sx[eta] ^ 2
            a = (Sxx[eta] * Sy[eta] - Sx[eta] * Sxy[eta]) / d
            b = (S[eta] * Sxy[eta] - Sx[eta] * Sy[eta]) / d
            va = Sxx[eta] / d; vb = S[eta] / d; cab = -Sx[eta] / d
            B = -b / a
            vB = (vb / a ^ 2) + (b ^ 2 / a ^ 4) * va - 2 * (b / a ^ 3) * cab
            chi2 = 0
            for (k = 1; k <= n[eta]; k++) {
                split(row[eta, k], f, " ")
                chi2 += ((f[3] - a - b * f[5]) / f[4]) ^ 2
            }
            printf "%s %.6f %.6f %.4f %.4f %.2f\n", eta, a, sqrt(va), B, sqrt(vB), chi2 / (n[eta] - 2)
        }
    }' <<<"$results" | sort -g
