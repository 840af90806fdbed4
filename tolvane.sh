#!/usr/bin/env bash
# Builds Tolvane (release) when anything changed and starts it: ./tolvane.sh [FILE]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/scripts/setup.sh"
tolvane_install_missing run

build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tolvane

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Tolvane is built ($build/tolvane) but there is no display to show it on." >&2
  echo "Run it from a graphical session, or in a virtual X server:" >&2
  echo "  xvfb-run -a $build/tolvane FILE" >&2
  exit 2
fi
exec "$build/tolvane" "$@"
