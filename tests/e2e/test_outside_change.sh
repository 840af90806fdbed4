# Another program changes the file while Tolvane shows it. The window follows a write and a
# truncation; once the file is moved away the caption says so and a change is refused with a box,
# writing nothing. In between, strace checks that Tolvane, left alone, makes no system call at
# all: the watch on the file costs nothing until the file changes, and after a change the
# program goes quiet again.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v strace >/dev/null || { echo "missing tool: strace" >&2; exit 2; }
e2e_start_x

FILE=$E2E_TMP/watched.bin
KEEP=$E2E_TMP/keep.bin
python3 - "$FILE" <<'EOF_PY'
import sys
open(sys.argv[1], "wb").write(bytes((i * 7 + 3) & 0xFF for i in range(1000)))
EOF_PY

# No keyboard focus anywhere: the window is inactive, so not even the caret blinks.
e2e_unfocus()
{
    python3 - <<'EOF_PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
display = ctypes.c_void_p(display)
root = ctypes.c_ulong(x11.XDefaultRootWindow(display))
# The pointer over the bare root and the focus following it (PointerRoot): no client has it.
x11.XWarpPointer(display, 0, root, 0, 0, 0, 0, 1023, 767)
x11.XSetInputFocus(display, ctypes.c_ulong(1), 1, ctypes.c_ulong(0))
x11.XSync(display, 0)
EOF_PY
}

# e2e_syscalls SECONDS LOG: every system call of every thread of the program for SECONDS.
# Attaching interrupts each thread's waiting call; strace prints those as restart_syscall
# lines, which are the attach, not the program: they are left out.
e2e_syscalls()
{
    timeout "$1" strace -f -qq -p "$E2E_APP_PID" -o "$2.raw" 2>"$2.err" || true
    [ -s "$2.raw" ] || e2e_fail "strace recorded nothing (cannot trace here? $(cat "$2.err"))"
    grep -v 'restart_syscall(<\.\.\. resuming interrupted' "$2.raw" >"$2" || true
}

e2e_start_app "$FILE"
WIN=$(e2e_find_window "watched.bin - Tolvane")
e2e_focus "$WIN"

# A write over the first byte and a truncation: the page and the length pane follow.
python3 - "$FILE" <<'EOF_PY'
import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY)
os.pwrite(fd, b"\xee", 0)
os.ftruncate(fd, 500)
os.close(fd)
EOF_PY
sleep 1
e2e_shot followed "$WIN" >/dev/null

e2e_unfocus
sleep 1
e2e_syscalls 3 "$E2E_TMP/idle"
[ ! -s "$E2E_TMP/idle" ] || { cat "$E2E_TMP/idle" >&2; e2e_fail "an idle Tolvane made the system calls above"; }

# A change wakes it: the page is read again (a positioned read of the file) ...
timeout 3 strace -f -qq -p "$E2E_APP_PID" -o "$E2E_TMP/woken" 2>/dev/null &
STRACE=$!
sleep 1
printf 'appended' >>"$FILE"
wait "$STRACE" || true
grep -q 'pread64(' "$E2E_TMP/woken" || e2e_fail "an append to the file did not make Tolvane read it again"
# ... and then it is quiet again.
e2e_syscalls 2 "$E2E_TMP/after"
[ ! -s "$E2E_TMP/after" ] || { cat "$E2E_TMP/after" >&2; e2e_fail "Tolvane did not go quiet after the change"; }

# Moved away: the caption says so, and the file keeps its bytes under the new name.
cp "$FILE" "$E2E_TMP/before.bin"
mv "$FILE" "$KEEP"
WIN=$(e2e_find_window "watched.bin (перемещён) - Tolvane" 10)
e2e_focus "$WIN"
e2e_shot moved "$WIN" >/dev/null

# Enter would change the byte under the caret: refused with a box, no dialog, nothing written.
e2e_key Return
BOX=$(e2e_find_window "Tolvane" 10)
e2e_shot refusal "$BOX" >/dev/null
e2e_no_window "Изменение значения байта" || e2e_fail "the byte-value dialog opened on a file moved away"
e2e_focus "$BOX"
e2e_key Return
e2e_wait_gone "Tolvane"
cmp "$KEEP" "$E2E_TMP/before.bin" >&2 || e2e_fail "the moved file was changed"
[ ! -e "$FILE" ] || e2e_fail "a file appeared at the path it was moved from"

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
e2e_note "passed: followed a write and a truncation, idle without system calls, refused a change after deletion"
