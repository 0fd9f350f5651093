#!/usr/bin/env bash
# Runs two md2d-batch binaries over the same table of runs and says whether they print, exit
# and save the same bytes: every table, the fault messages, the run files each writes, and each
# one's continuation of a run file the other wrote. For changes that must not change a result.
#
#   tools/compare-builds.sh OLD/md2d-batch NEW/md2d-batch
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 OLD-md2d-batch NEW-md2d-batch" >&2
    exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | options (the four texts, cycles, sweep, warm-up)
cases=(
    "start|--cycles 60"
    "sparse|--particles 500 --density 0.5 --dt 0.05 --vmax 1 --cycles 40"
    "gas|--particles 300 --density 3 --dt 0.02 --vmax 2 --cycles 40"
    "liquid|--particles 500 --density 5.9471 --dt 0.005 --vmax 1 --cycles 30"
    "overpacked|--particles 200 --density 25 --dt 0.01 --vmax 3 --cycles 20"
    "sweep|--particles 40 --density 0.8 --dt 0.1 --vmax 1 --cycles 650 --sweep"
    "warmup|--particles 60 --density 1 --dt 0.05 --vmax 2 --cycles 50 --warmup 5"
    "decimal-comma|--particles 50 --density 0,5 --cycles 3"
    "bad-integer|--particles abc --cycles 3"
    "bad-real|--density x --cycles 3"
    "no-particles|--particles 0 --cycles 3"
    "dt-zero|--dt 0 --cycles 3"
    "negative|--particles -7 --density 0.7 --dt 27 --vmax 04 --cycles 5"
    "too-many|--particles 501 --cycles 3"
    "overflow|--particles 500 --density 1e-200 --cycles 2"
)
tables=(measurements records positions physics summary sweep history)

failed=0
differ() {
    echo "DIFFERENT: $1"
    failed=1
}

for entry in "${cases[@]}"; do
    name=${entry%%|*}
    read -r -a options <<<"${entry#*|}"
    for table in "${tables[@]}"; do
        for side in old new; do
            bin=${!side}
            (cd "$work" && "$bin" "${options[@]}" --table "$table" --quiet \
                --save "$work/$name.$side.md2d" >"$work/out.$side" 2>"$work/err.$side"
             echo $? >"$work/status.$side")
        done
        cmp -s "$work/out.old" "$work/out.new" || differ "$name --table $table: stdout"
        cmp -s "$work/err.old" "$work/err.new" || differ "$name --table $table: stderr"
        cmp -s "$work/status.old" "$work/status.new" || differ "$name --table $table: exit status"
    done
    if [ -e "$work/$name.old.md2d" ] || [ -e "$work/$name.new.md2d" ]; then
        cmp -s "$work/$name.old.md2d" "$work/$name.new.md2d" || differ "$name: run file"
        # Each goes on from the file the other wrote.
        for table in positions summary records; do
            "$old" --load "$work/$name.new.md2d" --cycles 7 --table "$table" --quiet \
                >"$work/cont.old" 2>&1
            "$new" --load "$work/$name.old.md2d" --cycles 7 --table "$table" --quiet \
                >"$work/cont.new" 2>&1
            cmp -s "$work/cont.old" "$work/cont.new" || differ "$name: --load, --table $table"
        done
    fi
done

if [ "$failed" -eq 0 ]; then
    echo "same bytes: ${#cases[@]} runs x ${#tables[@]} tables, run files and continuations"
fi
exit "$failed"
