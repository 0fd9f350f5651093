#!/usr/bin/env bash
# Hot discs against the hard-disc equation of state.
#
# At V-MAX 10 (T about 8) the Lennard-Jones tail (|U| < 0.006) is nearly negligible, so md2d's
# fluid is a hard-disc fluid of diameter 3: the tail's virial lowers Z by 0.02 % (eta 0.1) to
# 0.045 % (eta 0.4 to 0.5). For each packing fraction eta this runs N = 500 for 300 time units
# (dt V-MAX = 0.025) and prints the measured compressibility factor Z with its block-averaged
# error, Liu's hard-disc reference and the deviation. A point passes when
# |Z - Z_ref| < 3 error + 1 % of Z_ref: collisions are found late, by an overlap that grows with
# dt, and at this time step Z reads 0.2 % (eta 0.2) to 0.7 % (eta 0.4) low, 1.6 % at 0.6.
#
# --extrapolate runs each state at dt, dt/2 and dt/4 for 1200 time units each (md2d-batch
# --dt-series 3 --cycles 24000; the eight states take about 6 minutes on 8 cores) and compares
# Z extrapolated to dt = 0, Z0, whose error comes from the fit, with two references: the exact
# event-driven hard discs of md2d-hard-discs at the same N (about 8 million collisions, their
# error a third of Z0's or less) and Liu's equation of state. A point passes when
#     |Z0 - Z_exact| <= 3 sqrt(error^2 + error_exact^2) + 0.05 % (the tail)  and
#     |Z0 - Z_liu|   <= 3 error + 0.05 % + 1/N (the finite system),
# for a finite system's Z is above the infinite one's: the exact Z at N = 500 is Liu's up to
# eta 0.3, 0.05 % above at 0.4 and 0.45 and 0.12 % to 0.15 % above at 0.5 to 0.6 (at N = 2000
# 0.035 % above at 0.5, 0.08 % at 0.6).
#
# Measured at N = 500: each reported error (rms over the runs) beside the spread (standard
# deviation) of independent runs, 24 or 32 of 300 time units, 16 of 1200, their DENSITY texts
# differing in the 13th digit (the chaos parts them within 6 time units at eta 0.6, 28 at 0.1);
# the residuals of the line in dt through the mean Z at dt, dt/2, dt/4, dt/8 of 8 or 32 series
# (each mean +-0.0010); Z0 at 1200 time units, the mean of 16; the exact Z, the mean of 12 to 36
# runs of md2d-hard-discs (Liu's Z, which the script prints, is in README.md's table):
#   eta  one run, 300  Z0, 300       Z0, 1200      line residuals Z0, 1200      exact, N 500
#        error  spread error  spread error  spread (1e-4)
#   0.1                              0.0008 0.0005 -1 +8 -0 -2    1.2365±0.0001 1.2362±0.00004
#   0.2  0.0021 0.0022 0.0026 0.0026 0.0013 0.0010 +2 -10 +2 -0   1.5705±0.0003 1.5706±0.0001
#   0.3  0.0029 0.0036 0.0036 0.0040 0.0018 0.0025 -0 +5 -3 +2    2.0636±0.0006 2.0637±0.0002
#   0.4  0.0038 0.0031 0.0047 0.0040 0.0023 0.0030 +4 -10 -7 +14  2.8297±0.0008 2.8310±0.0003
#   0.45 0.0044 0.0051 0.0054 0.0066 0.0027 0.0026 +3 -4 -2 +3    3.3816±0.0006 3.3820±0.0004
#   0.5  0.0050 0.0048 0.0061 0.0057 0.0030 0.0035 +3 -7 +2 +2    4.1084±0.0009 4.1099±0.0005
#   0.55 0.0057 0.0056 0.0070 0.0076 0.0035 0.0031 -1 +4 -0 -1    5.0911±0.0008 5.0922±0.0007
#   0.6  0.0065 0.0080 0.0081 0.0082 0.0040 0.0032 -6 +6 +6 -7    6.4593±0.0008 6.4614±0.0005
# The errors are right at every eta, already at 300 time units (spread over error 0.8 to 1.25,
# each ratio known to +-0.15; at 1200 0.79 to 1.43, +-0.2, and 0.64 at eta 0.1, on the safe
# side), and the line in dt is straight (within 1.3 of the means' errors, but for dt/2 at 0.1,
# 3.4 above). Z0 lies 0.01 % to 0.045 % below the exact Z at eta 0.2 to 0.6, as the tail has
# it, 0.026 % +- 0.011 % above at 0.1. The -0.40 % +- 0.16 % that one series of 300 time units
# gave at eta 0.45 was chance, 2.2 of its true standard deviations (its dt run 2.0 errors high,
# its dt/4 run 2.2 low, added up by the line's leverage Z0 = -Z(dt)/2 + Z(dt/2)/2 + Z(dt/4)),
# under a bound of 2 errors + 0.1 % that left out the finite system and the tail. 1200 time
# units halve Z0's error, to the size of the finite system's difference that the exact runs take
# out.
#
# Usage: tools/validate-eos.sh [--extrapolate] [eta ...]
#        (default 0.1 0.2 0.3 0.4, with --extrapolate 0.1 0.2 0.3 0.4 0.45 0.5 0.55 0.6)
# MD2D_BATCH=path and MD2D_HARD_DISCS=path override the programs to run (default
# build/tools/md2d-batch/md2d-batch, build/tools/hard-discs/md2d-hard-discs); PARTICLES the N
# (default 500); JOBS the states run at once (the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
batch="${MD2D_BATCH:-build/tools/md2d-batch/md2d-batch}"
hard_discs="${MD2D_HARD_DISCS:-build/tools/hard-discs/md2d-hard-discs}"
extrapolate=0
if [ "${1:-}" = "--extrapolate" ]; then
    extrapolate=1
    shift
fi
if [ ! -x "$batch" ] || { [ "$extrapolate" -eq 1 ] && [ ! -x "$hard_discs" ]; }; then
    bash tools/install-deps.sh
    bash tools/build.sh md2d-batch md2d-hard-discs >/dev/null
fi
etas=("$@")
if [ "${#etas[@]}" -eq 0 ]; then
    etas=(0.1 0.2 0.3 0.4)
    [ "$extrapolate" -eq 0 ] || etas+=(0.45 0.5 0.55 0.6)
fi

particles=${PARTICLES:-500}
vmax=10
dt=0.0025
if [ "$extrapolate" -eq 1 ]; then
    cycles=24000  # 24000 cycles x 20 steps x 0.0025 = 1200 time units at each time step
else
    cycles=6000   # 300 time units
fi
# The event-driven runs: about this many collisions, whatever eta (their Z's error is then
# well under a third of Z0's).
collisions=8000000

# DENSITY is N / L; the number density is n = N / L^2 = 4 eta / (9 pi) for discs of diameter 3.
density_of() {
    awk -v eta="$1" -v n="$particles" \
        'BEGIN { pi = atan2(0, -1); nd = 4 * eta / (9 * pi); printf "%.17g", n * sqrt(nd / n) }'
}

# Liu's hard-disc equation of state, as md2d's summary gives it.
reference_of() {
    awk -v e="$1" 'BEGIN { printf "%.17g", (1 + e^2/8 + e^3/18 - 4*e^4/21) / (1 - e)^2 }'
}

# The event-driven program's time for about $collisions collisions at T = 1: N nu / 2 a time
# unit, nu Enskog's rate 2 n sigma g sqrt(pi) with g from Liu's equation of state.
exact_time_of() {
    awk -v e="$1" -v n="$particles" -v c="$collisions" 'BEGIN {
        pi = atan2(0, -1); z = (1 + e^2/8 + e^3/18 - 4*e^4/21) / (1 - e)^2
        nu = 2 * (4 * e / (9 * pi)) * 3 * ((z - 1) / (2 * e)) * sqrt(pi)
        printf "%.0f", 2 * c / (n * nu) }'
}

# One state: its line of the table.
validate() {
    local eta=$1 density z error reference out exact exact_error
    density=$(density_of "$eta")
    reference=$(reference_of "$eta")
    if [ "$extrapolate" -eq 1 ]; then
        out=$("$batch" --quiet --particles "$particles" --density "$density" --dt "$dt" \
            --vmax "$vmax" --cycles "$cycles" --dt-series 3)
        # The last row is the one at dt = 0.
        z=$(tail -n 1 <<<"$out" | cut -d, -f7)
        error=$(tail -n 1 <<<"$out" | cut -d, -f8)
        out=$("$hard_discs" --particles "$particles" --packing-fraction "$eta" \
            --time "$(exact_time_of "$eta")")
        exact=$(awk -F, '$1 == "compressibility" { print $2 }' <<<"$out")
        exact_error=$(awk -F, '$1 == "compressibility" { print $3 }' <<<"$out")
        awk -v z="$z" -v e="${error:-nan}" -v x="$exact" -v xe="$exact_error" -v r="$reference" \
            -v eta="$eta" -v n="$particles" '
            BEGIN {
                if (e == "nan" || e == "") e = 0.01 * r;  # no plateau yet: take 1 % as the error
                tail = 0.0005                  # the Lennard-Jones tail lowers Z by up to this
                s = sqrt(e * e + xe * xe)
                dx = z - x
                dr = z - r
                bx = 3 * s + tail * x          # against the exact Z of the same N
                br = 3 * e + (tail + 1 / n) * r  # against the equation of state (N infinite)
                pass = dx <= bx && -dx <= bx && dr <= br && -dr <= br
                printf "%-5s %-8.4f %-7.4f %-8.4f %-7.4f %+7.3f%% %+5.1f %-8.4f %+7.3f%% %s\n",
                    eta, z, e, x, xe, 100 * dx / x, dx / s, r, 100 * dr / r, pass ? "pass" : "FAIL"
            }'
    else
        out=$("$batch" --quiet --particles "$particles" --density "$density" \
            --dt "$dt" --vmax "$vmax" --cycles "$cycles" --table summary)
        z=$(awk -F, '$1 == "compressibility" { print $2 }' <<<"$out")
        error=$(awk -F, '$1 == "compressibility" { print $3 }' <<<"$out")
        awk -v z="$z" -v e="${error:-nan}" -v r="$reference" -v eta="$eta" '
            BEGIN {
                if (e == "nan" || e == "") e = 0.01 * r;  # no plateau yet: take 1 % as the error
                d = z - r
                bound = 3 * e + 0.01 * r
                verdict = (d <= bound && -d <= bound) ? "pass" : "FAIL"
                printf "%-6s %-10.5f %-9.5f %-10.5f %+9.3f%% %s\n", eta, z, e, r, 100 * d / r,
                    verdict
            }'
    fi
}
export -f validate density_of reference_of exact_time_of
export batch hard_discs particles vmax dt cycles collisions extrapolate

if [ "$extrapolate" -eq 1 ]; then
    printf "%-5s %-8s %-7s %-8s %-7s %-8s %-5s %-8s %-8s %s\n" eta Z0 error Z_exact error \
        "Z0-exact" sigma Z_liu "Z0-liu" verdict
else
    printf "%-6s %-10s %-9s %-10s %-10s %s\n" eta Z error Z_hd deviation verdict
fi
results=$(printf '%s\n' "${etas[@]}" | xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'validate {}' |
    sort -g)
echo "$results"
! grep -q "FAIL$" <<<"$results"
