#!/usr/bin/env bash
# Hot discs against the hard-disc equation of state.
#
# At V-MAX 10 (T about 8) the Lennard-Jones tail (|U| < 0.006) is negligible, so md2d's fluid is
# a hard-disc fluid of diameter 3. For each packing fraction eta this runs N = 500 for 300 time
# units (dt V-MAX = 0.025) and prints the measured compressibility factor Z with its
# block-averaged error, the hard-disc reference and the deviation. A point passes when
# |Z - Z_ref| < 3 error + 1 % of Z_ref: collisions are found late, by an overlap that grows with
# dt, and at this time step Z reads up to about 0.6 % low.
#
# --extrapolate runs each state at dt, dt/2 and dt/4 over the same time (md2d-batch
# --dt-series 3) and compares Z extrapolated to dt = 0, whose error comes from the fit, with
# the reference; a point passes when |Z0 - Z_ref| <= 2 error + 0.1 % of Z_ref.
#
# Usage: tools/validate-eos.sh [--extrapolate] [eta ...]
#        (default 0.1 0.2 0.3 0.4, with --extrapolate 0.1 0.2 0.3 0.4 0.45)
# MD2D_BATCH=path overrides the md2d-batch to run (default build/tools/md2d-batch/md2d-batch);
# JOBS the states run at once (the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
batch="${MD2D_BATCH:-build/tools/md2d-batch/md2d-batch}"
if [ ! -x "$batch" ]; then
    bash tools/install-deps.sh
    bash tools/build.sh md2d-batch >/dev/null
fi
extrapolate=0
if [ "${1:-}" = "--extrapolate" ]; then
    extrapolate=1
    shift
fi
etas=("$@")
if [ "${#etas[@]}" -eq 0 ]; then
    etas=(0.1 0.2 0.3 0.4)
    [ "$extrapolate" -eq 0 ] || etas+=(0.45)
fi

particles=${PARTICLES:-500}
vmax=10
dt=0.0025
cycles=6000  # 6000 cycles x 20 steps x 0.0025 = 300 time units

# DENSITY is N / L; the number density is n = N / L^2 = 4 eta / (9 pi) for discs of diameter 3.
density_of() {
    awk -v eta="$1" -v n="$particles" \
        'BEGIN { pi = atan2(0, -1); nd = 4 * eta / (9 * pi); printf "%.17g", n * sqrt(nd / n) }'
}

# Liu's hard-disc equation of state, as md2d's summary gives it.
reference_of() {
    awk -v e="$1" 'BEGIN { printf "%.17g", (1 + e^2/8 + e^3/18 - 4*e^4/21) / (1 - e)^2 }'
}

# One state: "eta Z error reference deviation% verdict".
validate() {
    local eta=$1 density z error reference out
    density=$(density_of "$eta")
    reference=$(reference_of "$eta")
    if [ "$extrapolate" -eq 1 ]; then
        out=$("$batch" --quiet --particles "$particles" --density "$density" --dt "$dt" \
            --vmax "$vmax" --cycles "$cycles" --dt-series 3)
        # The last row is the one at dt = 0.
        z=$(tail -n 1 <<<"$out" | cut -d, -f7)
        error=$(tail -n 1 <<<"$out" | cut -d, -f8)
    else
        out=$("$batch" --quiet --particles "$particles" --density "$density" \
            --dt "$dt" --vmax "$vmax" --cycles "$cycles" --table summary)
        z=$(awk -F, '$1 == "compressibility" { print $2 }' <<<"$out")
        error=$(awk -F, '$1 == "compressibility" { print $3 }' <<<"$out")
    fi
    awk -v z="$z" -v e="${error:-nan}" -v r="$reference" -v eta="$eta" -v x="$extrapolate" '
        BEGIN {
            if (e == "nan" || e == "") e = 0.01 * r;  # no plateau yet: take 1 % as the error
            d = z - r
            bound = x ? 2 * e + 0.001 * r : 3 * e + 0.01 * r
            verdict = (d <= bound && -d <= bound) ? "pass" : "FAIL"
            printf "%-6s %-10.5f %-9.5f %-10.5f %+9.3f%% %s\n", eta, z, e, r, 100 * d / r, verdict
        }'
}
export -f validate density_of reference_of
export batch particles vmax dt cycles extrapolate

printf "%-6s %-10s %-9s %-10s %-10s %s\n" eta "$([ "$extrapolate" -eq 1 ] && echo Z0 || echo Z)" \
    error Z_hd deviation verdict
results=$(printf '%s\n' "${etas[@]}" | xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'validate {}' |
    sort -g)
echo "$results"
! grep -q "FAIL$" <<<"$results"
