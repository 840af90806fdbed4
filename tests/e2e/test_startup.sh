# Start-up on a real X server: the window of a file named on the command line, its place on
# the screen, Esc to quit, the recent-file list on disk; and a missing file refused without a window.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

mkdir -p "$E2E_TMP/data"
FILE=$E2E_TMP/data/sample.bin
printf 'Tolvane start-up test\n' >"$FILE"

# A relative name: the list must hold the full path all the same.
E2E_APP_CWD=$E2E_TMP/data e2e_start_app sample.bin
WIN=$(e2e_find_window "sample.bin - Tolvane")

# Without a window manager there is no frame: the window itself is the 640 x 480 outer rectangle,
# centred on the 1024 x 768 screen.
GEOMETRY=$(e2e_geometry "$WIN")
[ "$GEOMETRY" = "192 144 640 480" ] || e2e_fail "window at x y w h = $GEOMETRY, expected 192 144 640 480"
e2e_shot window "$WIN" >/dev/null

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS after Esc, expected 0"
e2e_no_window "sample.bin - Tolvane" || e2e_fail "the window is still there after Esc"

[ -f "$SETTINGS_FILE" ] || e2e_fail "no settings file at $SETTINGS_FILE"
python3 - "$SETTINGS_FILE" "$FILE" <<'EOF' || e2e_fail "settings file: $(cat "$SETTINGS_FILE")"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
section = None
values = {}
for line in lines:
    if line.startswith("["):
        section = line
    elif "=" in line:
        key, value = line.split("=", 1)
        values[(section, key)] = value
want = {("[Recent%20File%20List]", "File1"): sys.argv[2]}
got = {k: v for k, v in values.items() if k[0] == "[Recent%20File%20List]"}
if got != want:
    sys.exit(f"recent files {got}, expected {want}")
EOF

cp "$SETTINGS_FILE" "$E2E_TMP/settings-after-first-run"

# A file that does not exist: the program says so in a box, ends with status 1, and no main
# window appears. The box waits for OK, so press it as a user would. The list was read before the
# box came up; the settings file is taken away while it shows, so that only the program's own
# write at the end of the failed start can bring the list back.
e2e_start_app "$E2E_TMP/data/missing.bin"
BOX_SEEN=
for ((i = 0; i < 100; i++)); do
    e2e_process_ended "$E2E_APP_PID" && break
    if BOX=$(xdotool search --onlyvisible --name '^Tolvane$' 2>/dev/null | head -n 1) && [ -n "$BOX" ]; then
        [ -n "$BOX_SEEN" ] || rm -f "$SETTINGS_FILE"
        BOX_SEEN=yes
        e2e_focus "$BOX"
        e2e_shot missing-file-box "$BOX" >/dev/null
        e2e_key Return
    fi
    sleep 0.1
done
e2e_wait_exit 5
[ "$E2E_APP_STATUS" -eq 1 ] || e2e_fail "exit status $E2E_APP_STATUS for a missing file, expected 1"
[ -n "$BOX_SEEN" ] || e2e_fail "no message box titled Tolvane told of the missing file"
if xdotool search --name ' - Tolvane$' >/dev/null 2>&1; then
    e2e_fail "a main window was created for a missing file"
fi
[ -f "$SETTINGS_FILE" ] || e2e_fail "the failed start did not write the recent-file list back"
cmp -s "$SETTINGS_FILE" "$E2E_TMP/settings-after-first-run" ||
    e2e_fail "the failed start changed the settings file: $(cat "$SETTINGS_FILE")"
e2e_note "passed"
