#!/usr/bin/env bash
# Hot discs against the hard-disc equation of state.
#
# At V-MAX 10 (T about 8) the Lennard-Jones tail (|U| < 0.006) is negligible, so md2d's fluid is
# a hard-disc fluid of diameter 3. For each packing fraction eta this runs N = 500 for 300 time
# units (dt V-MAX = 0.025, so the time-step error of the collisions stays under 0.5 %) and
# prints the measured compressibility factor Z with its block-averaged error, the hard-disc
# reference and the deviation. A point passes when |Z - Z_ref| < 3 error + 1 % of Z_ref.
#
# Usage: tools/validate-eos.sh [eta ...]        (default 0.1 0.2 0.3 0.4)
# MD2D_BATCH=path overrides the md2d-batch to run (default build/tools/md2d-batch/md2d-batch).
set -euo pipefail
cd "$(dirname "$0")/.."
batch="${MD2D_BATCH:-build/tools/md2d-batch/md2d-batch}"
if [ ! -x "$batch" ]; then
    bash tools/install-deps.sh
    bash tools/build.sh md2d-batch >/dev/null
fi
etas=("$@")
[ "${#etas[@]}" -gt 0 ] || etas=(0.1 0.2 0.3 0.4)

particles=500
vmax=10
dt=0.0025
cycles=6000  # 6000 cycles x 20 steps x 0.0025 = 300 time units

# DENSITY is N / L; the number density is n = N / L^2 = 4 eta / (9 pi) for discs of diameter 3.
density_of() {
    awk -v eta="$1" -v n="$particles" \
        'BEGIN { pi = atan2(0, -1); nd = 4 * eta / (9 * pi); printf "%.17g", n * sqrt(nd / n) }'
}

printf "%-6s %-10s %-9s %-10s %-10s %s\n" eta Z error Z_hd deviation verdict
failed=0
for eta in "${etas[@]}"; do
    summary=$("$batch" --quiet --particles "$particles" --density "$(density_of "$eta")" \
        --dt "$dt" --vmax "$vmax" --cycles "$cycles" --table summary)
    field() { awk -F, -v q="$1" -v c="$2" '$1 == q { print $c }' <<<"$summary"; }
    z=$(field compressibility 2)
    error=$(field compressibility 3)
    reference=$(field compressibility_hard_disc 2)
    line=$(awk -v z="$z" -v e="${error:-nan}" -v r="$reference" -v eta="$eta" 'BEGIN {
        if (e == "nan" || e == "") e = 0.01 * r;  # no plateau yet: take 1 % as the error
        d = z - r; bound = 3 * e + 0.01 * r;
        verdict = (d < bound && -d < bound) ? "pass" : "FAIL";
        printf "%-6s %-10.5f %-9.5f %-10.5f %+9.3f%% %s\n", eta, z, e, r, 100 * d / r, verdict }')
    echo "$line"
    [[ "$line" == *FAIL ]] && failed=1
done
exit "$failed"
