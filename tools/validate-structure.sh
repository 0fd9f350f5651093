#!/usr/bin/env bash
# The structure's curves against theory, for hot discs (V-MAX 10, T about 8: the Lennard-Jones
# tail hardly counts, so md2d's fluid is a hard-disc fluid of diameter 3).
#
# For each packing fraction eta this runs N = 500 with dt = 0.001 (dt V-MAX = 0.01) and prints
#   - the compressibility by the virial route from g(r) beside the virial one, each with its
#     block-averaged error; they pass when they agree within their combined errors plus 1 %;
#   - the contact value g(3+) beside the hard-disc equation of state's (Z - 1) / (2 eta);
#   - chi^2 per degree of freedom of the speed histogram against Maxwell-Boltzmann (passes below
#     1 + 4 sqrt(2 / dof), four standard deviations of chi^2; "not yet" while the bins' errors
#     have not settled, as in a dilute gas, whose velocities stay correlated longest);
#   - Boltzmann's H at the end (the mean of the kept values of the second half of the run, with
#     the spread of eight batch means) beside -ln(2 pi T) - 1 at the velocities' T = K/N;
#   - the self-diffusion coefficient D with its error, Enskog's D_E and D / D_E. In two
#     dimensions D grows slowly with the time it is measured over (the velocity
#     autocorrelation decays as 1/t), so D / D_E is reported, not judged.
#
# Usage: tools/validate-structure.sh [eta ...]     (default 0.05 0.1 0.2 0.3)
# MD2D_BATCH=path overrides the md2d-batch to run; MD2D_CYCLES the cycles per point (20000:
# at eta 0.1 the velocities stay correlated for some 100 cycles, and the histogram's errors
# need blocks several times longer, 16 of them, to settle).
set -euo pipefail
cd "$(dirname "$0")/.."
batch="${MD2D_BATCH:-build/tools/md2d-batch/md2d-batch}"
if [ ! -x "$batch" ]; then
    bash tools/install-deps.sh
    bash tools/build.sh md2d-batch >/dev/null
fi
etas=("$@")
[ "${#etas[@]}" -gt 0 ] || etas=(0.05 0.1 0.2 0.3)

particles=500
vmax=10
dt=0.001
cycles="${MD2D_CYCLES:-20000}"  # 20000 cycles x 20 steps x 0.001 = 400 time units
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# DENSITY is N / L; the number density is n = N / L^2 = 4 eta / (9 pi) for discs of diameter 3.
density_of() {
    awk -v eta="$1" -v n="$particles" \
        'BEGIN { pi = atan2(0, -1); nd = 4 * eta / (9 * pi); printf "%.17g", n * sqrt(nd / n) }'
}

failed=0
for eta in "${etas[@]}"; do
    run="$folder/run.md2d"
    "$batch" --quiet --particles "$particles" --density "$(density_of "$eta")" --dt "$dt" \
        --vmax "$vmax" --cycles "$cycles" --table summary --save "$run" >"$folder/summary.csv"
    "$batch" --quiet --load "$run" --cycles 0 --table htheorem >"$folder/h.csv"
    "$batch" --quiet --load "$run" --cycles 0 --table speeds >"$folder/speeds.csv"
    field() { awk -F, -v q="$1" -v c="$2" '$1 == q { print $c }' "$folder/summary.csv"; }
    report=$(awk -F, -v eta="$eta" -v n="$particles" -v cycles="$cycles" \
        -v z="$(field compressibility 2)" -v ze="$(field compressibility 3)" \
        -v zr="$(field compressibility_rdf 2)" -v zre="$(field compressibility_rdf 3)" \
        -v g="$(field contact_value 2)" -v ge="$(field contact_value 3)" \
        -v zhd="$(field compressibility_hard_disc 2)" -v t="$(field temperature 2)" \
        -v chi2="$(field maxwell_boltzmann_chi2 2)" \
        -v d="$(field diffusion 2)" -v de="$(field diffusion 3)" \
        -v dE="$(field diffusion_enskog 2)" '
        FNR == 1 { next }
        FILENAME ~ /speeds/ { if ($3 != "" && $3 > 0) dof++; next }
        $1 > cycles / 2 { h[count++] = $3 }
        END {
            pi = atan2(0, -1); fail = 0
            if (ze == "") ze = 0.01 * z
            if (zre == "") zre = 0.01 * zr
            bound = sqrt(ze * ze + zre * zre) + 0.01 * z
            dz = zr - z; ok = (dz < bound && -dz < bound); fail += !ok
            printf "eta %s\n", eta
            printf "  Z virial %.5f +- %.5f, Z from g(r) %.5f +- %.5f: difference %+.5f, bound %.5f  %s\n",
                z, ze, zr, zre, dz, bound, ok ? "pass" : "FAIL"
            gh = (zhd - 1) / (2 * eta)
            printf "  g(3+) %.4f +- %.4f, hard discs %.4f (%+.2f %%)\n", g, ge, gh, 100 * (g - gh) / gh
            if (chi2 == "") {
                # The errors of the histogram have not settled: a dilute gas needs a longer run.
                printf "  chi^2 per degree of freedom: not yet (the errors have not settled)\n"
            } else {
                dof -= 1; limit = 1 + 4 * sqrt(2 / dof); ok = (chi2 < limit); fail += !ok
                printf "  chi^2 per degree of freedom %s over %d  (below %.3f: %s)\n", chi2, dof,
                    limit, ok ? "pass" : "FAIL"
            }
            # H: eight batch means of the kept values of the second half.
            per = int(count / 8); mean = 0; spread = 0
            for (b = 0; b < 8; b++) { s = 0; for (k = b * per; k < (b + 1) * per; k++) s += h[k];
                m[b] = s / per; mean += m[b] / 8 }
            for (b = 0; b < 8; b++) spread += (m[b] - mean) ^ 2
            error = sqrt(spread / 7 / 8)
            tv = t * (n - 1) / n; heq = -log(2 * pi * tv) - 1
            ok = (mean - heq < 4 * error + 0.002 && heq - mean < 4 * error + 0.002); fail += !ok
            printf "  H at the end %.4f +- %.4f, -ln(2 pi T) - 1 = %.4f  %s\n", mean, error, heq,
                ok ? "pass" : "FAIL"
            printf "  D %s +- %s, Enskog %.4f, D/D_E %.3f\n", d, de, dE, (d == "" ? 0 : d / dE)
            exit fail > 0
        }' "$folder/speeds.csv" "$folder/h.csv") || failed=1
    echo "$report"
done
exit "$failed"
