#!/usr/bin/env bash
# Cost per integration step of md2d against LAMMPS for N = 500, dt = 0.005, V-MAX 1, in five
# states from near empty to overpacked, starting both from the same set-up positions.
#
# Times are processor time per step, which other work on a shared machine inflates far less
# than wall time (on an idle machine the two agree). md2d: core_bench's BM_AdvanceStepState
# (AdvanceStep with its physical sums), processor time, median of the repetitions. LAMMPS: 2-D, units lj, pair_style lj/cut 10 without shift, a Verlet list with
# the given skin, fix nve, one process and one thread, the positions and velocities that
# `md2d-batch --table positions --cycles 0` prints for the same inputs; a short and a long run
# from the same start, the difference of their loop times (times the share of a processor that
# LAMMPS reports it had) over the difference of their steps (set-up cancels), median of the
# repetitions. LAMMPS models a soft Lennard-Jones core where
# md2d has a hard core with collisions, so only the cost per step compares; its soft core would
# fling the overlapping pairs of the random set-up out of the box in the first steps (atoms
# lost), so LAMMPS first relaxes them by a short energy minimisation, which moves particles a
# fraction of the length scale and keeps the density, and only the run after it is timed.
#
# Usage: bench/compare-lammps.sh [build folder, default build] [repetitions, default 5]
# Needs a build with core_bench and md2d-batch; installs the Debian package lammps if lmp is
# missing (as root). Environment: SKIN (LAMMPS skin, default 0.3, its default for lj units),
# SHORT and LONG (LAMMPS run lengths, default 200 and 1200 steps).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
repetitions="${2:-5}"
skin="${SKIN:-0.3}"
short="${SHORT:-200}"
long="${LONG:-1200}"
batch="$build/tools/md2d-batch/md2d-batch"
bench="$build/bench/core/core_bench"
for tool in "$batch" "$bench"; do
    if [ ! -x "$tool" ]; then
        echo "missing $tool: cmake --build $build --target core_bench md2d-batch" >&2
        exit 1
    fi
done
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

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# LAMMPS data file from md2d's set-up: box [0, L]^2, positions and velocities.
write_data() { # density file
    "$batch" --particles 500 --density "$1" --dt 0.005 --vmax 1 --table positions --cycles 0 |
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
            }' > "$2"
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
neighbor $skin bin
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

loop_time() { # input file: seconds of the run loop
    lmp -in "$1" -log none -screen "$work/screen" -nocite > /dev/null 2>&1 || true
    # the run's processor time (loop time times its share of a processor), after the
    # minimisation's; a run that lost atoms does not count
    awk '/^Loop time of/ {t = $4; atoms = $(NF - 1)}
         /% CPU use/ {share = $1; sub("%", "", share)}
         END {if (atoms == 500) print t * share / 100; else print "LAMMPS lost atoms" > "/dev/stderr"}' \
        "$work/screen"
}

names=("near empty" "gas" "eta 0.3" "liquid" "overpacked")
densities=(0.5 3 4.6066 5.9471 25)
printf '%-12s %-8s %6s %12s %12s %8s\n' state density eta "md2d us" "LAMMPS us" ratio
for index in 0 1 2 3 4; do
    density="${densities[$index]}"
    eta=$(awk -v d="$density" 'BEGIN {printf "%.3f", d * d * 3.14159265358979 * 2.25 / 500}')
    write_data "$density" "$work/data"
    write_input "$work/data" "$short" "$work/short.in"
    write_input "$work/data" "$long" "$work/long.in"
    # md2d and LAMMPS take turns, so that both see the same share of a busy machine.
    : > "$work/md2d"
    : > "$work/lammps"
    for _ in $(seq "$repetitions"); do
        "$bench" --benchmark_filter="^BM_AdvanceStepState/$index\$" --benchmark_min_time=0.5 \
            --benchmark_format=csv 2> /dev/null |
            awk -F, '$1 ~ /BM_AdvanceStepState/ {print $4}' >> "$work/md2d"
        a=$(loop_time "$work/short.in")
        b=$(loop_time "$work/long.in")
        awk -v a="$a" -v b="$b" -v s="$short" -v l="$long" 'BEGIN {print (b - a) / (l - s) * 1e6}' \
            >> "$work/lammps"
    done
    md2d=$(median < "$work/md2d")
    lammps=$(median < "$work/lammps")
    printf '%-12s %-8s %6s %12.1f %12.1f %8.2f\n' "${names[$index]}" "$density" "$eta" "$md2d" \
        "$lammps" "$(awk -v a="$md2d" -v b="$lammps" 'BEGIN {print b / a}')"
done
echo "processor time per step; ratio: LAMMPS over md2d (above 1: md2d faster); medians of $repetitions"
