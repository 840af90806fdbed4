#!/usr/bin/env bash
# Builds Tolvane a second time with AddressSanitizer and UndefinedBehaviorSanitizer, runs the
# unit and widget tests under them (the end-to-end tests need a real display and stay with the
# plain build), then runs the fuzz targets for a bounded time: scripts/sanitize.sh
# Any report fails the run. Set TOLVANE_FUZZ_SECONDS=0 to leave the fuzzing out.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
build="$here/build/asan"

# The same options for the build (test discovery runs the test binaries) and the tests.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_SANITIZE=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE e2e

seconds=${TOLVANE_FUZZ_SECONDS:-30}
if [ "$seconds" != 0 ]; then
    "$here/scripts/fuzz.sh" "$seconds"
fi
