#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a fixed number of inputs from a fixed seed, starting from the committed
# corpus. Usage: fuzz/run.sh [inputs per target, default 200000]
# (FUZZ_RUNS_<target> overrides the count for one target, e.g. FUZZ_RUNS_initialize=20000.)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-200000}"
bash tools/install-deps.sh
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMD2D_BUILD_FUZZERS=ON -DMD2D_BUILD_UI=OFF -DMD2D_BUILD_BENCHMARKS=OFF -DMD2D_BUILD_PYTHON=OFF \
    -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
    >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
# The longest input of a target: 256 bytes, except for run files, which hold a whole small run.
declare -A max_len=([runfile]=65536)
for target in conversions format initialize runfile; do
    work="build-fuzz/corpus-$target"
    rm -rf "$work" && mkdir -p "$work" && cp fuzz/corpus/"$target"/* "$work"/
    count_var="FUZZ_RUNS_$target"
    artifacts="build-fuzz/artifacts-$target"
    rm -rf "$artifacts" && mkdir -p "$artifacts"
    if ! ./build-fuzz/fuzz/fuzz_"$target" -seed=1 -runs="${!count_var:-$runs}" \
        -max_len="${max_len[$target]:-256}" -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$work" 2>"build-fuzz/$target.log"; then
        tail -30 "build-fuzz/$target.log"
        # The failing input, to be kept in the corpus with the fix so that it is always re-run.
        for input in "$artifacts"/*; do
            [ -f "$input" ] || continue
            echo "failing input $input (base64 $(base64 -w0 "$input")):"
            echo "  keep it as fuzz/corpus/$target/$(basename "$input") with the fix"
        done
        exit 1
    fi
    done_runs=$(grep -m1 "stat::number_of_executed_units" "build-fuzz/$target.log" | awk '{print $2}')
    echo "fuzz_$target: $done_runs inputs, no failure"
done
