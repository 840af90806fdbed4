# Shared helpers of the end-to-end tests. A test script sources this file and calls
#   e2e_init "$@"      with the built program and the artifact folder from ctest
# then starts its own X server (e2e_start_x), the program (e2e_start_app) and drives it.
# Everything a test starts is stopped by the EXIT trap, whether it passes or fails.
#
# Every wait here is bounded: a hung program or server fails the test instead of hanging it.

set -euo pipefail

E2E_XVFB_PID=
E2E_APP_PID=
E2E_APP_STATUS=

e2e_fail()
{
    echo "FAIL: $*" >&2
    if [ -n "${E2E_TMP:-}" ] && [ -s "$E2E_TMP/app.log" ]; then
        echo "--- program output ---" >&2
        cat "$E2E_TMP/app.log" >&2
    fi
    exit 1
}

e2e_note() { echo "e2e: $*"; }

# The process is gone or waits to be reaped. A zombie still answers kill -0, so ask for its state.
e2e_process_ended()
{
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null || true)
    [ -z "$state" ] || [ "${state:0:1}" = Z ]
}

e2e_cleanup()
{
    local status=$?
    if [ -n "$E2E_APP_PID" ]; then
        # Under a wrapper the program is the wrapper's child, and strace holds back the signal
        # meant for it: end the program itself first.
        local child
        for child in $(ps -o pid= --ppid "$E2E_APP_PID" 2>/dev/null); do
            kill "$child" 2>/dev/null || true
        done
        kill "$E2E_APP_PID" 2>/dev/null || true
        wait "$E2E_APP_PID" 2>/dev/null || true
    fi
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    [ -n "${E2E_TMP:-}" ] && rm -rf "$E2E_TMP"
    exit "$status"
}

# e2e_init PROGRAM ARTIFACT_DIR: a private home, settings folder and scratch folder.
e2e_init()
{
    [ $# -ge 2 ] || { echo "usage: $0 PATH-TO-TOLVANE ARTIFACT-DIR" >&2; exit 2; }
    TOLVANE=$(realpath "$1")
    ARTIFACTS=$2
    E2E_NAME=$(basename "$0" .sh)
    [ -x "$TOLVANE" ] || { echo "not an executable: $TOLVANE" >&2; exit 2; }
    for tool in Xvfb xdotool import convert od cmp python3; do
        command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
    done
    mkdir -p "$ARTIFACTS"
    ARTIFACTS=$(realpath "$ARTIFACTS")
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM

    export HOME=$E2E_TMP/home
    export XDG_CONFIG_HOME=$E2E_TMP/config
    export XDG_RUNTIME_DIR=$E2E_TMP/runtime
    export XDG_CACHE_HOME=$E2E_TMP/cache
    # The undo journals; the program makes the folder itself.
    export XDG_STATE_HOME=$E2E_TMP/state
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # shellcheck disable=SC2034  # for the test scripts
    SETTINGS_FILE=$XDG_CONFIG_HOME/Pemu/Tolvane.conf

    # The real X server, whatever the caller's session uses.
    export QT_QPA_PLATFORM=xcb
    export LC_ALL=C.UTF-8
    unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
    unset QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
}

# Starts Xvfb with a 1024 x 768 screen (E2E_SCREEN, e.g. 1280x768, for a test that needs more room)
# on the first free display from :90 and sets DISPLAY.
# Xvfb writes the display number to -displayfd once it accepts clients, so no polling is needed;
# a display taken by someone else makes it exit at once and the next number is tried.
# Tests run in parallel pick their displays one at a time: with two servers started on one
# number at once, one reported ready and the program then could not connect to it.
e2e_start_x()
{
    local n fifo="$E2E_TMP/displayfd" ready
    mkfifo "$fifo"
    exec 9>>"${TMPDIR:-/tmp}/tolvane-e2e-display.lock"
    flock -w 60 9 || e2e_fail "another test held the display lock for a minute"
    for ((n = 90; n < 140; n++)); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${E2E_SCREEN:-1024x768}x24" -nolisten tcp -displayfd 3 3>"$fifo" 9>&- >"$E2E_TMP/xvfb.log" 2>&1 &
        E2E_XVFB_PID=$!
        ready=
        read -r -t 15 ready <"$fifo" || true
        if [ "$ready" = "$n" ]; then
            exec 9>&-
            export DISPLAY=":$n"
            e2e_note "X server on $DISPLAY"
            return 0
        fi
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
        E2E_XVFB_PID=
    done
    exec 9>&-
    e2e_fail "no X server could be started on :90 to :139 ($(cat "$E2E_TMP/xvfb.log" 2>/dev/null))"
}

# e2e_start_app ARGS...: the program in the background, its output in $E2E_TMP/app.log, run in
# the folder E2E_APP_CWD (the scratch folder if unset, so the Open dialog never shows the build).
# The subshell becomes the program, so the process id is the program's and its exit status is
# ours to collect.
e2e_start_app()
{
    # E2E_APP_WRAPPER, an array, runs the program under a tool (strace) that passes its status on.
    (cd "${E2E_APP_CWD:-$E2E_TMP}" && exec ${E2E_APP_WRAPPER[@]+"${E2E_APP_WRAPPER[@]}"} "$TOLVANE" "$@") \
        >"$E2E_TMP/app.log" 2>&1 &
    E2E_APP_PID=$!
}

# e2e_wait_exit [SECONDS]: waits for the program to end and sets E2E_APP_STATUS.
e2e_wait_exit()
{
    local limit=$((${1:-10} * 20)) i
    for ((i = 0; i < limit; i++)); do
        e2e_process_ended "$E2E_APP_PID" && break
        sleep 0.05
    done
    e2e_process_ended "$E2E_APP_PID" || e2e_fail "the program did not end within ${1:-10} s"
    # shellcheck disable=SC2034  # for the test scripts
    E2E_APP_STATUS=0
    # shellcheck disable=SC2034
    wait "$E2E_APP_PID" || E2E_APP_STATUS=$?
    E2E_APP_PID=
}

# e2e_title_regex TITLE: the regular expression that xdotool matches against exactly TITLE.
e2e_title_regex()
{
    # shellcheck disable=SC2016  # the $ in the bracket is a character to escape, not an expansion
    printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$(){}+?|]/\\&/g')"
}

# e2e_find_window TITLE [SECONDS]: the id of the visible window titled exactly TITLE.
e2e_find_window()
{
    local regex ids
    regex=$(e2e_title_regex "$1")
    ids=$(timeout "${2:-15}" xdotool search --sync --onlyvisible --name "$regex" 2>/dev/null) ||
        e2e_fail "no window titled '$1' within ${2:-15} s"
    echo "$ids" | head -n 1
}

# e2e_no_window TITLE: true when no visible window has that exact title.
e2e_no_window()
{
    local regex
    regex=$(e2e_title_regex "$1")
    ! xdotool search --onlyvisible --name "$regex" >/dev/null 2>&1
}

# e2e_wait_gone TITLE [SECONDS]: waits until no visible window has that title.
e2e_wait_gone()
{
    local i limit=$((${2:-10} * 20))
    for ((i = 0; i < limit; i++)); do
        e2e_no_window "$1" && return 0
        sleep 0.05
    done
    e2e_fail "the window titled '$1' is still there after ${2:-10} s"
}

# e2e_wait_byte FILE OFFSET HEX [SECONDS]: waits until the byte at OFFSET reads HEX (two lower-case
# digits), read back by od, a program of its own.
e2e_wait_byte()
{
    local i limit=$((${4:-5} * 20)) got
    for ((i = 0; i < limit; i++)); do
        got=$(od -An -tx1 -j "$2" -N 1 "$1" | tr -d ' \n')
        [ "$got" = "$3" ] && return 0
        sleep 0.05
    done
    e2e_fail "byte $2 of $1 is '$got', expected '$3'"
}

# e2e_focus WINDOW: gives WINDOW the keyboard focus. With no window manager nobody else does,
# and xdotool's keys (XTEST, like a real keyboard) go to the focused window.
e2e_focus()
{
    xdotool windowfocus --sync "$1"
    [ "$(xdotool getwindowfocus)" = "$1" ] || e2e_fail "window $1 did not take the focus"
}

# e2e_key KEY...: presses keys on the keyboard, as a user would, into the focused window.
e2e_key() { xdotool key --delay 20 "$@"; }

# e2e_type TEXT: types TEXT into the focused window.
e2e_type() { xdotool type --delay 20 "$1"; }

# e2e_geometry WINDOW: prints "X Y W H" of the window on the screen.
e2e_geometry()
{
    local x y w h
    eval "$(xdotool getwindowgeometry --shell "$1")"
    x=$X y=$Y w=$WIDTH h=$HEIGHT
    echo "$x $y $w $h"
}

# e2e_shot NAME WINDOW: a PNG of WINDOW's rectangle of the screen, in the artifact folder.
# Prints the file's path.
e2e_shot()
{
    local out="$ARTIFACTS/$E2E_NAME-$1.png" g
    read -r -a g <<<"$(e2e_geometry "$2")"
    import -window root -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage "$out"
    echo "$out"
}

# e2e_xkb lock GROUP | group | keysym KEYCODE: the keyboard's layout group, as a user's layout
# switch sets it (xdotool cannot: it puts the group back after every key it sends), and the
# keysym a key gives in the group now in force, in hexadecimal.
e2e_xkb()
{
    python3 - "$@" <<'EOF_PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
display = ctypes.c_void_p(display)
USE_CORE_KBD = 0x100

class State(ctypes.Structure):
    _fields_ = [("group", ctypes.c_ubyte), ("locked_group", ctypes.c_ubyte),
                ("base_group", ctypes.c_ushort), ("latched_group", ctypes.c_ushort),
                ("mods", ctypes.c_ubyte), ("base_mods", ctypes.c_ubyte), ("latched_mods", ctypes.c_ubyte),
                ("locked_mods", ctypes.c_ubyte), ("compat_state", ctypes.c_ubyte),
                ("grab_mods", ctypes.c_ubyte), ("compat_grab_mods", ctypes.c_ubyte),
                ("lookup_mods", ctypes.c_ubyte), ("compat_lookup_mods", ctypes.c_ubyte),
                ("ptr_buttons", ctypes.c_ushort)]

def group():
    state = State()
    if x11.XkbGetState(display, USE_CORE_KBD, ctypes.byref(state)) != 0:
        sys.exit("XkbGetState failed")
    return state.group

command = sys.argv[1]
if command == "lock":
    if not x11.XkbLockGroup(display, USE_CORE_KBD, int(sys.argv[2])):
        sys.exit("XkbLockGroup failed")
    x11.XSync(display, 0)
    print(group())
elif command == "group":
    print(group())
elif command == "keysym":
    print(hex(x11.XkbKeycodeToKeysym(display, int(sys.argv[2]), group(), 0)))
else:
    sys.exit(f"unknown command {command}")
EOF_PY
}
