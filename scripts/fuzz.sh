#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for a bounded time, starting
# from its committed corpus: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 30, or
# TOLVANE_FUZZ_SECONDS). New inputs go to a scratch folder, not into the committed corpus; a
# crash leaves its input in build/fuzz/artifacts and fails the script.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-${TOLVANE_FUZZ_SECONDS:-30}}
build="$here/build/fuzz"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

artifacts="$build/artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The fuzzers' own reports stop the run; leaks are looked for too.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

targets=(NumberParsingFuzz CommandLineFuzz PathDisplayFuzz PageLayoutFuzz TextEncodingFuzz)
failed=()
for target in "${targets[@]}"; do
    corpus="$here/fuzz/corpus/$target"
    mkdir -p "$scratch/$target"
    echo "== $target: ${seconds}s from $(find "$corpus" -type f | wc -l) inputs"
    log="$scratch/$target.log"
    if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$artifacts/$target-" "$scratch/$target" "$corpus" >"$log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
    else
        tail -n 60 "$log"
        failed+=("$target")
    fi
done

echo "fuzz targets, ${seconds}s each:"
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $artifacts)" >&2
    exit 1
fi
