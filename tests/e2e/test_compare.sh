# Comparing two files from the command line: --compare shows the second file's page under the
# first's, F6 puts the caret on the next difference and Shift+F6 on the previous one. Where the
# caret stands is read back from the file: Enter there changes the byte under the caret, and
# only that byte may change. A screenshot of the two pages is kept.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

FIRST=$E2E_TMP/first.bin
SECOND=$E2E_TMP/second.bin
EXPECTED=$E2E_TMP/expected.bin
A=300       # 0x12C, on the first page
B=70000     # far past it
python3 - "$FIRST" "$SECOND" "$EXPECTED" "$A" "$B" <<'EOF_PY'
import sys
first, second, expected = sys.argv[1:4]
a, b = int(sys.argv[4]), int(sys.argv[5])
data = bytearray((i * 7 + 3) & 0xFF for i in range(100000))
open(first, "wb").write(data)
other = bytearray(data)
other[a] ^= 0xFF
other[b] ^= 0x01
open(second, "wb").write(other + b"tail")
data[a] = 0x11      # after F6
data[b] = 0x22      # after the second F6
data[a] = 0x33      # after Shift+F6, back on the first
open(expected, "wb").write(data)
EOF_PY

# change_byte WINDOW HEX: Enter on the byte under the caret, HEX, Enter.
change_byte()
{
    local dlg
    e2e_focus "$1"
    e2e_key Return
    dlg=$(e2e_find_window "Изменение значения байта" 10)
    e2e_focus "$dlg"
    e2e_key ctrl+a
    e2e_type "$2"
    e2e_key Return
    e2e_wait_gone "Изменение значения байта"
}

cp "$SECOND" "$E2E_TMP/second-before.bin"
e2e_start_app --compare "$FIRST" "$SECOND"
WIN=$(e2e_find_window "first.bin - Tolvane")
e2e_focus "$WIN"
sleep 0.3
e2e_shot two-pages "$WIN" >/dev/null

e2e_key F6
sleep 0.3
e2e_shot first-difference "$WIN" >/dev/null
change_byte "$WIN" 11
e2e_wait_byte "$FIRST" "$A" 11

e2e_focus "$WIN"
e2e_key F6
sleep 0.3
change_byte "$WIN" 22
e2e_wait_byte "$FIRST" "$B" 22

e2e_focus "$WIN"
e2e_key shift+F6
sleep 0.3
change_byte "$WIN" 33
e2e_wait_byte "$FIRST" "$A" 33

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
cmp "$FIRST" "$EXPECTED" >&2 || e2e_fail "bytes other than the differences changed (cmp: first difference above)"
cmp -s "$SECOND" "$E2E_TMP/second-before.bin" || e2e_fail "the second file changed"
e2e_note "passed: --compare, F6 on $A and $B, Shift+F6 back on $A"
