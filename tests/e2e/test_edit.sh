# A byte changed with the keyboard alone, as a user does it: F5, an address, Enter (OK of the
# go-to dialog), Enter (the byte-value dialog on the byte there), a value, Enter. The change must
# be in the file at once, at that offset, and nowhere else; closing the program writes nothing.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

FILE=$E2E_TMP/edit.bin
ORIGINAL=$E2E_TMP/original.bin
EXPECTED=$E2E_TMP/expected.bin
OFFSET=300                  # typed in decimal: the go-to dialog starts on DEC
NEW=a5                      # typed in hexadecimal: the byte-value dialog opens in the view's radix
python3 - "$FILE" "$EXPECTED" "$OFFSET" "$NEW" <<'EOF'
import sys
path, expected, offset, new = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4], 16)
data = bytearray((i * 7 + 3) & 0xFF for i in range(1000))   # longer than a page, no byte repeats nearby
if data[offset] == new:
    sys.exit("the new value must differ from the old one")
open(path, "wb").write(data)
data[offset] = new
open(expected, "wb").write(data)
EOF
cp "$FILE" "$ORIGINAL"

e2e_start_app "$FILE"
WIN=$(e2e_find_window "edit.bin - Tolvane")
e2e_focus "$WIN"

e2e_key F5
GOTO=$(e2e_find_window "Переход на адрес" 10)
e2e_focus "$GOTO"
e2e_type "$OFFSET"
e2e_shot goto-dialog "$GOTO" >/dev/null
e2e_key Return
e2e_wait_gone "Переход на адрес"
cmp -s "$FILE" "$ORIGINAL" || e2e_fail "the go-to dialog changed the file"

e2e_focus "$WIN"
e2e_key Return
VALUE=$(e2e_find_window "Изменение значения байта" 10)
e2e_focus "$VALUE"
e2e_type "$NEW"
e2e_shot value-dialog "$VALUE" >/dev/null
e2e_key Return
e2e_wait_gone "Изменение значения байта"

e2e_wait_byte "$FILE" "$OFFSET" "$NEW"
cmp "$FILE" "$EXPECTED" >&2 || e2e_fail "bytes other than $OFFSET changed (cmp: first difference above)"
e2e_shot window "$WIN" >/dev/null

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
cmp "$FILE" "$EXPECTED" >&2 || e2e_fail "the file changed when the program closed"
e2e_note "passed: byte $OFFSET is now $NEW, nothing else changed"
