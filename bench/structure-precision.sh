#!/usr/bin/env bash
# The structure's statistical precision at equal processor time, for two builds of md2d-batch.
#
#   bash bench/structure-precision.sh BEFORE AFTER [SECONDS]
#
# For each of the sparse, gas and liquid states (N 500, dt 0.005, V-MAX 1) each build runs for
# about SECONDS (default 8) of user time: a short run measures its cycles per second, and the
# run proper takes as many cycles as fit. Its tables then give the standard errors of: g(r)
# (the rms of g_error over the bins 3 <= r < 15 that have one), contact_value, pressure_rdf,
# the speed histogram (the rms of density_error over the bins that have one), the
# mean-square displacement (the rms of msd_error / msd over the lags up to 32 cycles, 3.2 time
# units, that have one: both builds have those), H (from the
# htheorem table: the kept values after the warm-up in 16 consecutive blocks, the spread of
# the block means over sqrt(16); both builds keep the same cycles) and diffusion. Smaller is
# better; a run with more cycles should have smaller errors. Prints a table.
set -euo pipefail
before=${1:?usage: structure-precision.sh BEFORE AFTER [SECONDS]}
after=${2:?usage: structure-precision.sh BEFORE AFTER [SECONDS]}
seconds=${3:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

user_time() {  # user seconds of the command
    /usr/bin/env time -f %U -o "$work/time" "$@" >/dev/null
    cat "$work/time"
}

row() {  # the error column of a summary row
    awk -F, -v q="$2" '$1 == q { print ($3 == "" ? "nan" : $3) }' "$1"
}

printf '%-7s %-6s %8s %10s %10s %10s %12s %10s %10s %10s %10s\n' state build cycles g_rms contact \
    pressure_rdf speed_rms msd_rel H diffusion cpu_s
for state in sparse:0.5:2000 gas:3.0324:600 liquid:5.9471:200; do
    IFS=: read -r name density probe <<<"$state"
    for label in before after; do
        batch=$before
        [ "$label" = after ] && batch=$after
        args=(--particles 500 --density "$density" --dt 0.005 --vmax 1 --quiet)
        t=$(user_time "$batch" "${args[@]}" --cycles "$probe" --table none)
        cycles=$(awk -v p="$probe" -v t="$t" -v s="$seconds" 'BEGIN { printf "%d", p * s / (t > 0.01 ? t : 0.01) }')
        file="$work/$name-$label.md2d"
        cpu=$(user_time "$batch" "${args[@]}" --cycles "$cycles" --table none --save "$file")
        for table in summary rdf speeds msd htheorem; do
            "$batch" --load "$file" --cycles 0 --quiet --table "$table" >"$work/$table.csv"
        done
        g=$(awk -F, 'NR > 1 && $1 >= 3 && $1 < 15 && $3 != "" { s += $3 * $3; n++ }
                     END { print (n ? sqrt(s / n) : "nan") }' "$work/rdf.csv")
        speed=$(awk -F, 'NR > 1 && $3 != "" { s += $3 * $3; n++ }
                         END { print (n ? sqrt(s / n) : "nan") }' "$work/speeds.csv")
        msd=$(awk -F, 'NR > 1 && $1 <= 3.21 && $3 != "" && $2 > 0 { r = $3 / $2; s += r * r; n++ }
                       END { print (n ? sqrt(s / n) : "nan") }' "$work/msd.csv")
        # H after the warm-up: the htheorem rows past the first 512 cycles' part and past
        # 1.1 / (dt sqrt T) cycles, which the warm-up is at most for these states.
        h=$(awk -F, 'NR > 1 && $1 > 1024 { v[n++] = $3 }
                     END { if (n < 16) { print "nan"; exit }
                           b = int(n / 16); s = 0; s2 = 0
                           for (k = 0; k < 16; k++) { m = 0; for (i = k * b; i < (k + 1) * b; i++) m += v[i]; m /= b; s += m; s2 += m * m }
                           mean = s / 16; print sqrt((s2 / 16 - mean * mean) / 15) }' "$work/htheorem.csv")
        # The calibration is rough: each error is also given as at exactly SECONDS, scaled by
        # sqrt(cpu / SECONDS) (an error falls as one over the square root of the run's length).
        f=$(awk -v c="$cpu" -v s="$seconds" 'BEGIN { print sqrt(c / s) }')
        scaled() { awk -v e="$1" -v f="$f" 'BEGIN { print (e == "nan" ? "nan" : e * f) }'; }
        contact=$(row "$work/summary.csv" contact_value)
        pressure=$(row "$work/summary.csv" pressure_rdf)
        diffusion=$(row "$work/summary.csv" diffusion)
        printf '%-7s %-6s %8d %10.3g %10.3g %10.3g %12.3g %10.3g %10.3g %10.3g %10s\n' "$name" \
            "$label" "$cycles" "$g" "$contact" "$pressure" "$speed" "$msd" "$h" "$diffusion" "$cpu"
        printf '%-7s %-6s %8s %10.3g %10.3g %10.3g %12.3g %10.3g %10.3g %10.3g %10s\n' "" "scaled" \
            "" "$(scaled "$g")" "$(scaled "$contact")" "$(scaled "$pressure")" "$(scaled "$speed")" \
            "$(scaled "$msd")" "$(scaled "$h")" "$(scaled "$diffusion")" "$seconds"
    done
done
