# Typing over a file through the real binary, as a user does it: Ins turns input mode on, the
# digits typed replace bytes on disk (a half-typed byte only once the caret leaves it), and one
# Ctrl+Z takes the whole typed run back.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

FILE=$E2E_TMP/typing.bin
ORIGINAL=$E2E_TMP/original.bin
EXPECTED=$E2E_TMP/expected.bin
python3 - "$FILE" "$EXPECTED" <<'EOF_PY'
import sys
path, expected = sys.argv[1], sys.argv[2]
data = bytearray((i * 11 + 5) & 0xFF for i in range(1000))
open(path, "wb").write(data)
# Down twice: offset 32 in a window of 16 bytes a line, then "CAFE" and the first digit of a third.
data[32:35] = bytes([0xCA, 0xFE, 0x70 | (data[34] & 0x0F)])
open(expected, "wb").write(data)
EOF_PY
cp "$FILE" "$ORIGINAL"

e2e_start_app "$FILE"
WIN=$(e2e_find_window "typing.bin - Tolvane")
e2e_focus "$WIN"
e2e_key Insert Down Down
e2e_type "cafe7"
e2e_wait_byte "$FILE" 33 fe
# The third byte is half typed: nothing of it is on disk yet.
sleep 0.5
[ "$(od -An -tx1 -j 34 -N 1 "$FILE" | tr -d ' \n')" = "$(od -An -tx1 -j 34 -N 1 "$ORIGINAL" | tr -d ' \n')" ] ||
    e2e_fail "a half-typed byte reached the file"
# Leaving it writes it.
e2e_key Down
e2e_wait_byte "$FILE" 34 "$(od -An -tx1 -j 34 -N 1 "$EXPECTED" | tr -d ' \n')"
cmp "$FILE" "$EXPECTED" >&2 || e2e_fail "typing changed other bytes"
e2e_shot typed "$WIN" >/dev/null

# One undo takes the run of three bytes back.
e2e_key ctrl+z
e2e_wait_byte "$FILE" 32 "$(od -An -tx1 -j 32 -N 1 "$ORIGINAL" | tr -d ' \n')"
cmp "$FILE" "$ORIGINAL" >&2 || e2e_fail "one undo left the file other than before the typing"

grep -q '^InputMode=1' "$XDG_CONFIG_HOME/Pemu/Tolvane.conf" ||
    e2e_fail "input mode is not remembered in the settings: $(cat "$XDG_CONFIG_HOME/Pemu/Tolvane.conf" 2>&1)"

# In input mode with nothing half typed Esc leaves the mode and the program goes on; outside it
# Esc quits.
e2e_key Escape
sleep 0.5
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "Esc in input mode quit instead of leaving the mode"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
grep -q '^InputMode=0' "$XDG_CONFIG_HOME/Pemu/Tolvane.conf" ||
    e2e_fail "leaving input mode is not remembered: $(cat "$XDG_CONFIG_HOME/Pemu/Tolvane.conf" 2>&1)"
e2e_note "passed: Ins, CAFE and a digit typed, written as the caret left each byte, undone in one step, Esc left input mode then quit"
