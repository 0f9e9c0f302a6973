#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build/fuzz) and runs each over its seed corpus
# and then for SECONDS more (default 20), two or more at a time. Fails on any crash, leak, time-out
# or sanitizer report; the input that caused it is kept in build/fuzz/artifacts/.
#
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]     (targets are named as in fuzz/targets, e.g. dotenv)
# A long run of one target: scripts/fuzz.sh 3600 agent_sse
# New inputs the fuzzer finds go to build/fuzz/found/<target>; copy a failing one into
# fuzz/corpus/<target>/ once its fault is fixed, so it is replayed from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true

# The fuzz build alone needs clang and its libFuzzer runtime; the rest comes with the test build.
scripts/install-deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
    -DVELMORA_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/targets/*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

mkdir -p build/fuzz/artifacts build/fuzz/logs
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

run_one() {
    local target="$1" seconds="$2"
    local found="build/fuzz/found/$target" log="build/fuzz/logs/$target.log"
    local limit="-max_total_time=$seconds"
    [ "$seconds" = 0 ] && limit="-runs=0" # the corpus only
    mkdir -p "$found"
    if ./build/fuzz/fuzz/"fuzz_$target" "$limit" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" "$found" "fuzz/corpus/$target" \
        >"$log" 2>&1; then
        echo "fuzz: $target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no fault"
    else
        echo "fuzz: $target: FAILED (log: $log)"
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5
        return 1
    fi
}
export -f run_one

jobs="$(nproc)"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds"
