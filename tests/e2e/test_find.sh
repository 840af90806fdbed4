# Finding bytes with the keyboard alone: Ctrl+F, "4d 5a", Enter puts the caret on the first hit,
# F3 on the next, Shift+F3 back. Where the caret stands is read back from the file: Enter
# there changes the byte under the caret, and only that byte may change.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

FILE=$E2E_TMP/find.bin
EXPECTED=$E2E_TMP/expected.bin
A=4660      # 0x1234
B=70000     # past the first page and the 64 KiB mark
C=99000     # on the last page
python3 - "$FILE" "$EXPECTED" "$A" "$B" "$C" <<'EOF_PY'
import sys
path, expected = sys.argv[1], sys.argv[2]
a, b, c = (int(x) for x in sys.argv[3:6])
data = bytearray((i * 7 + 3) & 0x7F for i in range(100000))
data = data.replace(b"MZ", b"M.")
for at in (a, b, c):
    data[at:at + 2] = b"MZ"
assert data.count(b"MZ") == 3
open(path, "wb").write(data)
data[c] = 0x11      # after Ctrl+F, F3, F3
data[b] = 0x22      # then Shift+F3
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

e2e_start_app "$FILE"
WIN=$(e2e_find_window "find.bin - Tolvane")
e2e_focus "$WIN"

e2e_key ctrl+f
FIND=$(e2e_find_window "Поиск" 10)
e2e_focus "$FIND"
e2e_type "4d 5a"
e2e_shot dialog "$FIND" >/dev/null
e2e_key Return
e2e_wait_gone "Поиск"
sleep 0.3
e2e_shot first-hit "$WIN" >/dev/null

e2e_focus "$WIN"
e2e_key F3
sleep 0.3
e2e_key F3
sleep 0.3
e2e_shot third-hit "$WIN" >/dev/null
change_byte "$WIN" 11
e2e_wait_byte "$FILE" "$C" 11

e2e_focus "$WIN"
e2e_key shift+F3
sleep 0.3
change_byte "$WIN" 22
e2e_wait_byte "$FILE" "$B" 22

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
cmp "$FILE" "$EXPECTED" >&2 || e2e_fail "bytes other than the hits changed (cmp: first difference above)"
e2e_note "passed: Ctrl+F, F3 and Shift+F3 put the caret on the hits at $A, $C and $B"
