#!/usr/bin/env bash
# An equation-of-state map: the compressibility factor Z over a grid of packing fraction eta and
# V-MAX (which sets the temperature, T about V-MAX^2 / 12), one md2d-batch run per state point,
# run in parallel with GNU parallel, gathered into one CSV and drawn with gnuplot as Z against
# eta beside the hard-disc curve. At low V-MAX the attractive tail lowers Z below the hard-disc
# value; at high V-MAX the points fall on it.
#
# Usage: tools/eos-grid.sh [output folder]       (default build/eos-grid)
# ETAS, VMAXES and TIME (time units per point) override the grid, e.g.
#   ETAS="0.1 0.3" VMAXES="1 10" TIME=50 tools/eos-grid.sh
# The job list (jobs.txt in the output folder, one md2d-batch command line per state point)
# can feed a cluster's job array instead of GNU parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/eos-grid}"
batch="${MD2D_BATCH:-$PWD/build/tools/md2d-batch/md2d-batch}"
etas=(${ETAS:-0.05 0.1 0.15 0.2 0.25 0.3 0.35 0.4 0.45 0.5})
vmaxes=(${VMAXES:-0.5 1 3 10})
time_units="${TIME:-100}"
particles=500

# GNU parallel and gnuplot, from Debian's packages.
need=()
command -v parallel >/dev/null || need+=(parallel)
command -v gnuplot >/dev/null || need+=(gnuplot-nox)
if [ "${#need[@]}" -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
if [ ! -x "$batch" ]; then
    bash tools/install-deps.sh
    bash tools/build.sh md2d-batch >/dev/null
fi

mkdir -p "$out/points"
jobs="$out/jobs.txt"
: >"$jobs"
for eta in "${etas[@]}"; do
    for vmax in "${vmaxes[@]}"; do
        # dt V-MAX = 0.025 keeps the collisions' time-step error small; DENSITY is N / L with
        # n = N / L^2 = 4 eta / (9 pi).
        read -r density dt cycles < <(awk -v eta="$eta" -v v="$vmax" -v n="$particles" \
            -v t="$time_units" 'BEGIN { pi = atan2(0, -1); nd = 4 * eta / (9 * pi);
                dt = 0.025 / v; c = int(t / (20 * dt) + 0.999);
                printf "%.17g %.17g %d\n", n * sqrt(nd / n), dt, c }')
        echo "'$batch' --quiet --particles $particles --density $density --dt $dt" \
            "--vmax $vmax --cycles $cycles --table summary > '$out/points/$eta-$vmax.csv'" >>"$jobs"
    done
done

parallel --bar --halt now,fail=1 <"$jobs"

# One row per state point: eta, V-MAX and the summary's means and errors.
csv="$out/eos.csv"
echo "eta,vmax,temperature,temperature_error,pressure,pressure_error,compressibility,compressibility_error,compressibility_hard_disc" >"$csv"
for eta in "${etas[@]}"; do
    for vmax in "${vmaxes[@]}"; do
        awk -F, -v eta="$eta" -v v="$vmax" '
            { mean[$1] = $2; err[$1] = $3 }
            END { printf "%s,%s,%s,%s,%s,%s,%s,%s,%s\n", eta, v,
                  mean["temperature"], err["temperature"], mean["pressure"], err["pressure"],
                  mean["compressibility"], err["compressibility"],
                  mean["compressibility_hard_disc"] }' "$out/points/$eta-$vmax.csv" >>"$csv"
    done
done

png="$out/eos.png"
{
    echo "set terminal pngcairo size 900,650 font 'Liberation Sans,11'"
    echo "set output '$png'"
    echo "set datafile separator ','"
    echo "set title 'md2d: compressibility factor Z = PA/(NT) against packing fraction'"
    echo "set xlabel 'packing fraction {/Symbol h}'"
    echo "set ylabel 'Z'"
    echo "set key top left"
    echo "set grid"
    echo "hd(x) = (1 + x**2/8 + x**3/18 - 4*x**4/21) / (1 - x)**2"
    printf "plot [0:0.6] hd(x) with lines lw 2 lc rgb 'black' title 'hard discs (Liu 2020)'"
    for vmax in "${vmaxes[@]}"; do
        printf ", '%s' using 1:(\$2 == %s ? \$7 : 1/0):8 skip 1 with yerrorbars pt 7 title 'V-MAX %s'" \
            "$csv" "$vmax" "$vmax"
    done
    echo
} | gnuplot
echo "$csv"
echo "$png"
