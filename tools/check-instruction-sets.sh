#!/usr/bin/env bash
# Runs md2d-batch, built with g++ and with clang++, on processors without AVX-512 and without
# AVX2 (emulated by qemu-x86_64), and checks that it prints the same bytes as on this machine:
# no build may execute an instruction the processor lacks, and every copy of the vectorised
# loops gives the same results.
#
#   tools/check-instruction-sets.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh qemu-user
bash tools/build.sh md2d-batch
options=(-DCMAKE_BUILD_TYPE=Release -DMD2D_BUILD_UI=OFF -DMD2D_BUILD_PYTHON=OFF
         -DMD2D_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF)
CC=clang CXX=clang++ cmake -S . -B build-clang "${options[@]}" >/dev/null
cmake --build build-clang -j"$(nproc)" --target md2d-batch >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The states of the benchmarks (whole rows, the neighbour list, many collisions), each table
# that shows the structure's loops too.
cases=(
    "--particles 500 --density 0.5 --dt 0.05 --cycles 30"
    "--particles 300 --density 3 --dt 0.02 --vmax 2 --cycles 30"
    "--particles 500 --density 5.9471 --dt 0.005 --cycles 8"
    "--particles 200 --density 25 --dt 0.01 --vmax 3 --cycles 8"
    "--particles 2 --density 1000 --dt 0.01 --cycles 5"
)
reference=build/tools/md2d-batch/md2d-batch
failed=0
for i in "${!cases[@]}"; do
    read -ra run <<<"${cases[$i]}"
    for table in positions summary rdf; do
        "$reference" "${run[@]}" --quiet --table "$table" >"$work/expected" 2>&1 || true
        # EPYC-Rome: AVX2 and no AVX-512; qemu64: SSE2 alone.
        for cpu in EPYC-Rome qemu64; do
            for build in build build-clang; do
                status=0
                qemu-x86_64 -cpu "$cpu" "$build/tools/md2d-batch/md2d-batch" "${run[@]}" \
                    --quiet --table "$table" >"$work/got" 2>"$work/stderr" || status=$?
                if [ "$status" -ge 128 ] || ! cmp -s "$work/expected" "$work/got"; then
                    echo "DIFFERENT: $build on $cpu, ${cases[$i]} --table $table (exit $status)"
                    grep -v "TCG doesn't support" "$work/stderr" | tail -3 || true
                    failed=1
                fi
            done
        done
    done
done
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "same bytes on AVX2 and SSE2 processors, g++ and clang++ builds: ${#cases[@]} runs x 3 tables"
