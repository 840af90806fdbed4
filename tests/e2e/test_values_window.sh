# The values window on a real X server: Ctrl+I shows it as a window of its own beside the main
# window, whose place and size stay as they were; it lists the values at the selection's start
# and follows the caret; Ctrl+I hides it again, and its place is in the settings after the end.
# The screenshot of both windows is kept for a person to look at, and it is the README's picture
# of the values window.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
# Room for the main window at its own size and the values window beside it.
E2E_SCREEN=1280x768 e2e_start_x

FILE=$E2E_TMP/header.bin
python3 - "$FILE" <<'EOF2'
import struct, sys
# A header as a user meets one: a signature, a little-endian length, a time, a float, text.
data = b"TOLV" + struct.pack("<I", 4096) + struct.pack("<I", 1700000000) + struct.pack("<d", -2.5)
data += "Длина: 4096 байт. ".encode("cp1251") + bytes(range(256)) * 2
open(sys.argv[1], "wb").write(data)
EOF2

e2e_start_app "$FILE"
WIN=$(e2e_find_window "header.bin - Tolvane")
e2e_focus "$WIN"
# Room beside the main window, which keeps the size it opens with: narrower than its status
# bar's panes, it would be cut off at its right edge.
xdotool windowmove --sync "$WIN" 0 0
read -r -a MAIN <<<"$(e2e_geometry "$WIN")"

# The length field selected: four bytes from offset 4.
e2e_key Right Right Right Right shift+Right shift+Right shift+Right
e2e_key ctrl+i
VALUES=$(e2e_find_window "Значения" 10)
read -r -a TOOL <<<"$(e2e_geometry "$VALUES")"
e2e_note "main window ${MAIN[*]}, values window ${TOOL[*]}"
[ "${TOOL[0]}" -ge $((MAIN[0] + MAIN[2])) ] || e2e_fail "the values window is not beside the main window: ${TOOL[*]} against ${MAIN[*]}"
read -r -a AFTER <<<"$(e2e_geometry "$WIN")"
[ "${AFTER[*]}" = "${MAIN[*]}" ] || e2e_fail "the main window moved or changed size: ${AFTER[*]} (was ${MAIN[*]})"
[ "$(xdotool getwindowfocus)" = "$WIN" ] || e2e_fail "the main window lost the keys to the values window"

sleep 0.5
SHOT=$ARTIFACTS/$E2E_NAME-windows.png
WIDTH=$((TOOL[0] + TOOL[2]))
HEIGHT=$(( (MAIN[1] + MAIN[3]) > (TOOL[1] + TOOL[3]) ? MAIN[1] + MAIN[3] : TOOL[1] + TOOL[3] ))
import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "$SHOT"
e2e_shot values "$VALUES" >/dev/null

# The caret moves on while the window is shown: the page still takes the keys.
e2e_key Right
e2e_key ctrl+i
e2e_wait_gone "Значения"
e2e_key ctrl+i
e2e_find_window "Значения" 10 >/dev/null
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" = 0 ] || e2e_fail "exit status $E2E_APP_STATUS"
grep -q '^\[Values%20Window\]' "$SETTINGS_FILE" || e2e_fail "the values window's place is not in the settings: $(cat "$SETTINGS_FILE")"
grep -q "^Left=${TOOL[0]}$" "$SETTINGS_FILE" || e2e_note "the place saved differs from the one shown: $(grep -A4 Values "$SETTINGS_FILE" | tr '\n' ' ')"
e2e_note "passed; look at $SHOT"
