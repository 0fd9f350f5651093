#!/usr/bin/env bash
# Processor time per integration step of md2d-batch against LAMMPS, N = 500, dt = 0.005,
# V-MAX 1, at four states from near empty to overpacked, measured in pairs.
#
# md2d: `md2d-batch --particles 500 --density D --dt 0.005 --vmax 1 --cycles C --table summary
# --quiet`, a user's whole run with its structure accumulators, timed as the process's user +
# system time (bash's `time`, to the millisecond). C is set per state so that one run takes
# about 2 s of processor time (1.5-3 s), from shorter calibration runs first; md2d's start-up
# (set-up and table, a `--cycles 0` run: ~3 ms) is left in, well under 1 % of a run.
# LAMMPS: 2-D, units lj, pair_style lj/cut 10 without shift, neighbor 0.3 bin with
# neigh_modify every 1 delay 0 check yes, fix nve and enforce2d, one process and one thread,
# the same 20 C steps from the positions and velocities that `md2d-batch --table positions
# --cycles 0` prints for the same inputs. LAMMPS models a soft Lennard-Jones core where md2d has
# a hard core with collisions, so only the cost per step compares; its soft core would fling the
# overlapping pairs of the random set-up out of the box in the first steps, so a short energy
# minimisation relaxes them first. Its time is the loop time of the `run` alone (start-up and
# minimisation out) times the share of a processor LAMMPS reports it had. A run that lost atoms
# or failed makes its pair void.
#
# The two take turns, md2d then LAMMPS, PAIRS times per state, so that both see the same share
# of a busy machine; each pair gives the ratio LAMMPS / md2d of processor time per step (above
# 1: md2d faster), and the table shows the median of these ratios and their range.
set -euo pipefail
shopt -s inherit_errexit # a failure inside $(...) ends the script too

usage() {
    cat << 'EOF'
usage: bench/compare-lammps.sh [DENSITY ...]
Measures md2d-batch against LAMMPS (N = 500, dt 0.005, V-MAX 1) at the given densities, by
default 0.5 (near empty), 3.0324 (gas, packing fraction 0.13), 5.9471 (liquid, 0.5) and 25
(overpacked). Environment:
  STATES="D ..."    the densities when no argument gives them
  PAIRS=n           md2d / LAMMPS pairs per state (default 5)
  MD2D_BATCH=path   the md2d-batch to measure (default build/tools/md2d-batch/md2d-batch)
Installs the Debian package lammps if lmp is missing. Takes a few minutes.
EOF
}

case "${1:-}" in
-h | --help)
    usage
    exit 0
    ;;
esac

root="$(cd "$(dirname "$0")/.." && pwd)"
batch="${MD2D_BATCH:-$root/build/tools/md2d-batch/md2d-batch}"
pairs="${PAIRS:-5}"
if [ $# -gt 0 ]; then
    states=("$@")
else
    read -ra states <<< "${STATES:-0.5 3.0324 5.9471 25}"
fi
particles=500
target=2.0 # seconds of md2d processor time per run

fail() {
    echo "compare-lammps: $*" >&2
    exit 1
}
if ! [[ "$pairs" =~ ^[1-9][0-9]*$ ]]; then
    usage >&2
    fail "PAIRS must be a whole number from 1, not '$pairs'"
fi
[ "${#states[@]}" -gt 0 ] || fail "no densities given"
for density in "${states[@]}"; do
    if ! [[ "$density" =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || awk -v d="$density" 'BEGIN {exit !(d <= 0)}'; then
        usage >&2
        fail "a density is a positive number, not '$density'"
    fi
done
[ -x "$batch" ] || fail "no md2d-batch at $batch: build it (bash tools/build.sh) or set MD2D_BATCH"
if ! command -v lmp > /dev/null; then
    echo "installing LAMMPS (Debian package lammps)" >&2
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lammps >&2
    else
        sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lammps >&2
    fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export OMP_NUM_THREADS=1
export LC_ALL=C # numbers with a decimal point in printf, awk and sort

# Statistics of a column of numbers: median, min, max.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
smallest() { sort -g | head -n 1; }
largest() { sort -g | tail -n 1; }

# md2d's processor time in seconds (user + system) of one run of $2 cycles at density $1.
md2d_seconds() {
    local TIMEFORMAT='%3U %3S'
    if ! { time "$batch" --particles "$particles" --density "$1" --dt 0.005 --vmax 1 \
        --cycles "$2" --table summary --quiet > "$work/md2d.out" 2> "$work/md2d.err"; } \
        2> "$work/md2d.time"; then
        fail "md2d-batch failed at density $1: $(cat "$work/md2d.err")"
    fi
    [ -s "$work/md2d.out" ] || fail "md2d-batch printed no summary at density $1"
    awk '{print $1 + $2}' "$work/md2d.time"
}

# Cycles for one run of about $target seconds. A cycle costs more as a run goes on (the
# structure's accumulators start after the warm-up, the liquid settles), so a short run is
# doubled until it takes 1 s, and the rest is extrapolated at the cost per cycle of its second
# half.
calibrate() {
    local cycles=10 seconds previous=0 before=0
    while :; do
        seconds=$(md2d_seconds "$1" "$cycles") || exit 1
        if awk -v s="$seconds" 'BEGIN {exit !(s >= 1)}'; then
            break
        fi
        previous=$cycles
        before=$seconds
        # at least double; jump at once when the run was far too short to time well
        cycles=$(awk -v c="$cycles" -v s="$seconds" 'BEGIN {f = (s > 0) ? 0.6 / s : 64
            if (f < 2) f = 2; if (f > 64) f = 64; printf "%d", c * f}')
    done
    awk -v c="$cycles" -v s="$seconds" -v p="$previous" -v b="$before" -v t="$target" 'BEGIN {
        rate = (s > b) ? (s - b) / (c - p) : s / c
        n = (s < t) ? c + (t - s) / rate : c * t / s
        n = int(n + 0.5)
        printf "%d", (n < 1) ? 1 : n
    }'
}

# LAMMPS data file from md2d's set-up at density $1: box [0, L]^2, positions and velocities.
write_data() {
    "$batch" --particles "$particles" --density "$1" --dt 0.005 --vmax 1 --table positions \
        --cycles 0 > "$work/positions" || fail "md2d-batch printed no set-up at density $1"
    awk -F, -v density="$1" '
        NR == 1 { next }
        { k[NR] = $1; x[NR] = $2; y[NR] = $3; vx[NR] = $4; vy[NR] = $5; n = NR - 1 }
        END {
            L = n / density
            printf "md2d set-up, density %s\n\n%d atoms\n1 atom types\n\n", density, n
            printf "0 %.17g xlo xhi\n0 %.17g ylo yhi\n-0.5 0.5 zlo zhi\n\n", L, L
            print "Masses\n\n1 1.0\n\nAtoms # atomic\n"
            for (r = 2; r <= n + 1; ++r) printf "%d 1 %s %s 0\n", k[r], x[r], y[r]
            print "\nVelocities\n"
            for (r = 2; r <= n + 1; ++r) printf "%d %s %s 0\n", k[r], vx[r], vy[r]
        }' "$work/positions" > "$2"
}

write_input() { # data file, steps, input file
    cat > "$3" << EOF
units lj
dimension 2
atom_style atomic
boundary p p p
read_data $1
pair_style lj/cut 10
pair_coeff 1 1 1.0 1.0
pair_modify shift no
neighbor 0.3 bin
neigh_modify every 1 delay 0 check yes
fix 1 all nve
fix 2 all enforce2d
timestep 0.005
thermo 0
minimize 1.0e-4 1.0e-6 1000 10000
reset_timestep 0
run $2
EOF
}

# LAMMPS's processor time in seconds of the run of $2 steps in input $1 (its loop time times its
# share of a processor), or "void: reason" when the run lost atoms or did not finish.
lammps_seconds() {
    local status=0
    : > "$work/screen"
    lmp -in "$1" -log none -screen "$work/screen" -nocite > /dev/null 2>&1 || status=$?
    if grep -q 'Lost atoms' "$work/screen"; then
        echo "void: LAMMPS lost atoms"
        return
    fi
    # The last loop is the run's (the first is the minimisation's); its CPU line follows it.
    awk -v steps="$2" -v atoms="$particles" -v status="$status" '
        /^Loop time of/ {t = $4; procs = $6; n = $9; left = $(NF - 1); share = ""; threads = ""}
        /% CPU use with/ {share = $1; sub("%", "", share); threads = $5 " x " $9}
        /^ERROR/ && !error {error = $0}
        END {
            if (status != 0 || error != "")
                print "void: LAMMPS failed (exit " status ")" (error != "" ? ": " error : "")
            else if (n != steps || share == "")
                print "void: LAMMPS did not report the run of " steps " steps"
            else if (left != atoms)
                print "void: LAMMPS lost atoms (" left " of " atoms " left)"
            else if (procs != 1 || threads != "1 x 1")
                print "void: LAMMPS ran on " procs " processes, " threads " MPI x OpenMP"
            else
                printf "%.6f\n", t * share / 100
        }' "$work/screen"
}

state_name() {
    case "$1" in
    0.5) echo "near empty" ;;
    3.0324) echo "gas" ;;
    5.9471) echo "liquid" ;;
    25) echo "overpacked" ;;
    *) echo "density $1" ;;
    esac
}

# The processor and the instruction set md2d's loops run with. md2d-batch does not report the
# set: its vectorised loops come in copies per set (MD2D_VECTOR_LOOP's ...Avx512 / ...Avx2, or
# the compiler's target clones .avx512f / .avx2 in older builds) and the widest copy the
# processor executes is taken at run time (core/InstructionSets.cpp): AVX-512 needs avx512f and
# avx512vl, AVX2 avx2. The copies are read from the binary's symbols, the processor's sets from
# /proc/cpuinfo.
flags=" $(grep -m 1 '^flags' /proc/cpuinfo | cut -d: -f2) "
has() { [[ "$flags" == *" $1 "* ]]; }
model=$(grep -m 1 '^model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
if has avx512f; then avx512="yes ($(tr ' ' '\n' <<< "$flags" | grep '^avx512' | tr '\n' ' ' | sed 's/ $//'))"; else avx512=no; fi
copies="unknown sets (no symbols in $batch)"
isa=unknown
if symbols=$(nm -C "$batch" 2> /dev/null) && [ -n "$symbols" ]; then
    copies=baseline
    grep -qE 'Avx2\(|\.avx2$' <<< "$symbols" && copies="$copies avx2"
    grep -qE 'Avx512\(|\.avx512f$' <<< "$symbols" && copies="$copies avx512"
    isa=baseline
    if [[ "$copies" == *avx2* ]] && has avx2; then isa=avx2; fi
    if [[ "$copies" == *avx512* ]] && has avx512f && has avx512vl; then isa=avx512; fi
fi

version=$("$batch" --version 2>&1) || fail "$batch --version failed: $version"
echo "md2d:      $batch ($version)"
echo "LAMMPS:    $(command -v lmp) ($( (lmp -h 2> /dev/null || true) | sed -n 's/^Large-scale.* - \([0-9].*\)$/\1/p' | head -n 1))"
echo "processor: $model; AVX2 $(has avx2 && echo yes || echo no); AVX-512 $avx512"
echo "md2d loops: copies for $copies; in use here: $isa"
echo "pairs per state: $pairs, md2d then LAMMPS"
echo

rows="$work/rows"
runs="$work/runs"
notes="$work/notes"
: > "$rows"
: > "$runs"
: > "$notes"
for density in "${states[@]}"; do
    name=$(state_name "$density")
    eta=$(awk -v d="$density" -v n="$particles" 'BEGIN {L = n / d; printf "%.3f", n * 3.14159265358979 * 2.25 / (L * L)}')
    echo "$name (density $density): calibrating" >&2
    cycles=$(calibrate "$density")
    steps=$((20 * cycles))
    write_data "$density" "$work/data"
    write_input "$work/data" "$steps" "$work/run.in"
    : > "$work/md2d"
    : > "$work/lammps"
    : > "$work/ratios"
    void=0
    for pair in $(seq "$pairs"); do
        a=$(md2d_seconds "$density" "$cycles")
        b=$(lammps_seconds "$work/run.in" "$steps")
        echo "$name pair $pair: md2d $a s, LAMMPS $b s, $steps steps" >&2
        echo "$a" >> "$work/md2d"
        if [[ "$b" == void* ]]; then
            void=$((void + 1))
            echo "$name, pair $pair: ${b#void: }" >> "$notes"
            continue
        fi
        echo "$b" >> "$work/lammps"
        awk -v a="$a" -v b="$b" 'BEGIN {if (a > 0) printf "%.4f\n", b / a}' >> "$work/ratios"
    done
    md2d=$(median < "$work/md2d" | awk -v s="$steps" '{printf "%.2f", $1 / s * 1e6}')
    md2d_runs=$(printf '%.3f-%.3f' "$(smallest < "$work/md2d")" "$(largest < "$work/md2d")")
    if [ -s "$work/ratios" ]; then
        lammps=$(median < "$work/lammps" | awk -v s="$steps" '{printf "%.2f", $1 / s * 1e6}')
        lammps_runs=$(printf '%.3f-%.3f' "$(smallest < "$work/lammps")" "$(largest < "$work/lammps")")
        ratio=$(median < "$work/ratios" | awk '{printf "%.2f", $1}')
        range=$(awk 'NR == 1 || $1 < lo {lo = $1} NR == 1 || $1 > hi {hi = $1}
            END {printf "%.2f-%.2f", lo, hi}' "$work/ratios")
    else
        lammps=void
        lammps_runs=-
        ratio=void
        range=-
    fi
    [ "$void" = 0 ] || ratio="$ratio ($void void)"
    printf '%s|%s|%s|%s|%s|%s|%s\n' "$name" "$density" "$eta" "$md2d" "$lammps" "$ratio" \
        "$range" >> "$rows"
    printf '%s|%s|%s|%s|%s\n' "$name" "$cycles" "$steps" "$md2d_runs" "$lammps_runs" >> "$runs"
done

echo
table() { awk -F'|' '{for (i = 1; i <= NF; ++i) {cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i)}
    if (NF > nf) nf = NF}
    END {for (r = 1; r <= NR; ++r) {line = ""
        for (i = 1; i <= nf; ++i) line = line sprintf(i < nf ? "%-" w[i] "s  " : "%s", cell[r, i])
        print line}}'; }
{
    echo "state|density|eta|md2d us/step|LAMMPS us/step|ratio (median)|ratio range"
    cat "$rows"
} | table
echo
echo "processor time per step; ratio: LAMMPS over md2d per pair (above 1: md2d faster),"
echo "median and range of the $pairs pairs; eta = N pi 1.5^2 / L^2, L = N / density"
echo
{
    echo "state|cycles|steps|md2d s per run|LAMMPS s per run"
    cat "$runs"
} | table
if [ -s "$notes" ]; then
    echo
    echo "void pairs (left out of the LAMMPS time and the ratios):"
    sed 's/^/  /' "$notes"
fi
