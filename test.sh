#!/usr/bin/env bash
# Builds Tolvane with its tests and runs every one of them: ./test.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/scripts/setup.sh"
tolvane_install_missing test

jobs=$(nproc 2>/dev/null || echo 2)
build="$here/build/test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
"$here/scripts/sanitize.sh"
