#!/usr/bin/env bash
# Builds Tolvane and its benchmarks in a release build, runs the micro benchmarks and the
# whole-process figures under a private Xvfb and prints one table: bench/run.sh [RUNS]
# RUNS (default 5) is how many runs each whole-process figure takes the median of. The exit
# status is 0 when every target is met, 2 when one is missed, 1 on any other failure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$here/scripts/setup.sh"
tolvane_install_missing test

runs=${1:-5}
jobs=$(nproc 2>/dev/null || echo 2)
build="$here/build/bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_TESTS=OFF \
  -DTOLVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target tolvane view_bench jump_bench baseline bench_report search_bench \
  journal_bench selection_bench typing_bench compare_bench compare_key_bench bulk_bench checksum_bench zlib_crc32 \
  encoding_bench >/dev/null

work=$(mktemp -d)
xvfb_pid=
# A tmpfs for the journal's figures there: /dev/shm where it is one.
shm=
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
  shm=$(mktemp -d /dev/shm/tolvane-bench.XXXXXX)
fi
loop_device=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  [ -z "$loop_device" ] || losetup -d "$loop_device" 2>/dev/null || true
  rm -rf "$work"
  [ -z "$shm" ] || rm -rf "$shm"
}
trap cleanup EXIT
# Every program measured keeps its undo journals here, never in the user's own folder.
export XDG_STATE_HOME="$work/state"

# The files: 1 KiB of random bytes, and sparse files that cost no disk.
head -c 1024 /dev/urandom >"$work/small.bin"
# The same size with a full undo journal, for the first paint that reads it.
head -c 1024 /dev/urandom >"$work/journalled.bin"
QT_QPA_PLATFORM=offscreen "$build/bench/journal_bench" --prepare "$work/journalled.bin"
truncate -s 1073741824 "$work/large.bin"
truncate -s 2147483647 "$work/largest.bin"
# Beyond 4 GiB the address column widens; 8 TiB only where the file system holds such a file.
truncate -s $(((1 << 32) + 1)) "$work/over4g.bin"
truncate -s $((1 << 40)) "$work/tib.bin"
huge=(--over4g "$work/over4g.bin" --tib "$work/tib.bin")
jump_files=("$work/over4g.bin" "$work/tib.bin")
if truncate -s $((1 << 43)) "$work/8tib.bin" 2>/dev/null; then
  huge+=(--8tib "$work/8tib.bin")
  jump_files+=("$work/8tib.bin")
else
  echo "this file system holds no sparse file of 8 TiB: left out" >&2
fi

# A 1 TiB loop device over a sparse image, for its first paint beside the 1 TiB file's. It needs
# root and the kernel's loop devices; without them the row says why it is missing.
device_args=()
truncate -s $((1 << 40)) "$work/tib-device.img"
if [ "$(id -u)" -ne 0 ]; then
  device_args=(--tib-device-skipped "loop devices need root")
elif ! command -v losetup >/dev/null 2>&1; then
  device_args=(--tib-device-skipped "losetup is missing")
elif loop_device=$(losetup -f --show "$work/tib-device.img" 2>"$work/losetup.err"); then
  device_args=(--tib-device "$loop_device")
else
  loop_device=
  device_args=(--tib-device-skipped "no loop device: $(head -n 1 "$work/losetup.err")")
fi

echo "micro benchmarks (offscreen platform)..." >&2
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts/truetype LC_ALL=C.UTF-8 \
  "$build/bench/view_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_out="$work/micro.json" \
  --benchmark_out_format=json >"$work/micro.txt" 2>&1 || { cat "$work/micro.txt" >&2; exit 1; }
# The page paint once more on a screen of two device pixels a logical one.
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts/truetype QT_SCALE_FACTOR=2 LC_ALL=C.UTF-8 \
  "$build/bench/view_bench" --benchmark_filter='^(OnDraw|GlyphRunReference)/1920x1080$' \
  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_out="$work/micro-hidpi.json" \
  --benchmark_out_format=json >"$work/micro-hidpi.txt" 2>&1 || { cat "$work/micro-hidpi.txt" >&2; exit 1; }

echo "long jumps through the large files (offscreen platform)..." >&2
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts/truetype LC_ALL=C.UTF-8 \
  "$build/bench/jump_bench" "${jump_files[@]}" --benchmark_min_time=0.05 --benchmark_out="$work/jumps.json" \
  --benchmark_out_format=json >"$work/jumps.txt" 2>&1 || { cat "$work/jumps.txt" >&2; exit 1; }

# A private X server; -displayfd picks a free display number and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
echo "whole-process figures (Xvfb, $runs runs each)..." >&2
status=0
env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u WAYLAND_DISPLAY DISPLAY=":$(cat "$work/display")" \
  XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 \
  "$build/bench/bench_report" --tolvane "$build/tolvane" --baseline "$build/bench/baseline" \
  --micro "$work/micro.json" --micro-hidpi "$work/micro-hidpi.json" --small "$work/small.bin" --large "$work/large.bin" \
  --largest "$work/largest.bin" "${huge[@]}" --jumps "$work/jumps.json" --journalled "$work/journalled.bin" \
  "${device_args[@]}" --runs "$runs" | tee "$build/bench-table.txt" || status=$?

# The search against a plain pread + memmem loop, on a cached file in the same scratch folder.
echo "search figures ($runs runs each)..." >&2
search_status=0
"$build/bench/search_bench" --dir "$work" --runs "$runs" | tee -a "$build/bench-table.txt" || search_status=$?
[ "$search_status" -eq 0 ] || [ "$status" -eq 1 ] || status=$search_status

# The key step in UTF-8 and UTF-16LE against the same step in WINDOWS, on a page of Russian text.
echo "encoding figures ($runs runs each)..." >&2
encoding_status=0
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts/truetype LC_ALL=C.UTF-8 \
  "$build/bench/encoding_bench" --dir "$work" --runs "$runs" | tee -a "$build/bench-table.txt" || encoding_status=$?
[ "$encoding_status" -eq 0 ] || [ "$status" -eq 1 ] || status=$encoding_status

# The undo journal: an edit through it against a bare write and sync, on the disk (the scratch
# folder) and on tmpfs; the open of a full journal; 10,000 undos in a row in the window.
echo "journal figures ($runs runs each)..." >&2
if [ -z "$shm" ]; then
  echo "no tmpfs at /dev/shm: the journal's tmpfs figures are left out" >&2
fi
journal_status=0
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts/truetype LC_ALL=C.UTF-8 \
  "$build/bench/journal_bench" --disk "$work" ${shm:+--tmpfs "$shm"} --runs "$runs" |
  tee -a "$build/bench-table.txt" || journal_status=$?
[ "$journal_status" -eq 0 ] || [ "$status" -eq 1 ] || status=$journal_status

# Typing and paste: a typed byte against a caret step plus an edit through the journal, a 1 MiB
# paste against dd of the same bytes, in the program's window, on the disk and on tmpfs.
echo "typing figures ($runs runs each)..." >&2
typing_status=0
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts/truetype LC_ALL=C.UTF-8 \
  "$build/bench/typing_bench" --disk "$work" ${shm:+--tmpfs "$shm"} --runs "$runs" |
  tee -a "$build/bench-table.txt" || typing_status=$?
[ "$typing_status" -eq 0 ] || [ "$status" -eq 1 ] || status=$typing_status
# The values window's cost in a key step, and a selection of 1 TiB selected, copied and saved.
echo "selection figures..." >&2
selection_status=0
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts/truetype LC_ALL=C.UTF-8 \
  "$build/bench/selection_bench" --dir "$work" --runs "$runs" |
  tee -a "$build/bench-table.txt" || selection_status=$?
[ "$selection_status" -eq 0 ] || [ "$status" -eq 1 ] || status=$selection_status
# Comparing two files: the next difference against reading both files alone, cmp beside it.
echo "compare figures ($runs runs each)..." >&2
compare_status=0
"$build/bench/compare_bench" --dir "$work" --runs "$runs" | tee -a "$build/bench-table.txt" || compare_status=$?
# A key step with a comparison open against one without, in the program's window.
key_status=0
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts/truetype LC_ALL=C.UTF-8 \
  "$build/bench/compare_key_bench" --dir "$work" --runs "$runs" | tee -a "$build/bench-table.txt" || key_status=$?
[ "$key_status" -eq 0 ] || [ "$compare_status" -eq 1 ] || compare_status=$key_status
[ "$compare_status" -eq 0 ] || [ "$status" -eq 1 ] || status=$compare_status
# Many bytes at once: the peak memory of a 16 MiB copy, a fill of 1 GiB on tmpfs against dd, and
# "replace all" of 100,000 hits in a cached 1 GiB file against the plainest find and write.
echo "fill, replace and copy figures..." >&2
bulk_status=0
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  "$build/bench/bulk_bench" --dir "$work" ${shm:+--tmpfs "$shm"} --runs "$runs" |
  tee -a "$build/bench-table.txt" || bulk_status=$?
[ "$bulk_status" -eq 0 ] || [ "$status" -eq 1 ] || status=$bulk_status
# The checksums: each algorithm alone over a cached 1 GiB file against the fastest tool here for
# it, four together against the slowest of them alone, a 1 TiB sparse file, the memory of a pass.
echo "checksum figures ($runs runs each)..." >&2
checksum_status=0
"$build/bench/checksum_bench" --dir "$work" --zlib-tool "$build/bench/zlib_crc32" --runs "$runs" |
  tee -a "$build/bench-table.txt" || checksum_status=$?
[ "$checksum_status" -eq 0 ] || [ "$status" -eq 1 ] || status=$checksum_status
exit "$status"
