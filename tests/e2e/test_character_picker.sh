# The character picker on a real X server: Tab to the character pane, Enter opens the chart on
# the byte under the caret; Esc writes nothing; Right then Enter picks the next cell of the row,
# the next byte value, and writes it into the file at once. The chart's screenshot is the
# README's picture of the picker.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

FILE=$E2E_TMP/picker.txt
ORIGINAL=$E2E_TMP/original.txt
python3 - "$FILE" <<'EOF'
import sys
text = "Alphabet: АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
open(sys.argv[1], "wb").write(text.encode("cp1251"))
EOF
cp "$FILE" "$ORIGINAL"
TITLE="Выбор символа"

e2e_start_app "$FILE"
WIN=$(e2e_find_window "picker.txt - Tolvane")
e2e_focus "$WIN"
e2e_key Tab

# Esc: the picker closes and the file stays as it was.
e2e_key Return
PICKER=$(e2e_find_window "$TITLE" 10)
e2e_focus "$PICKER"
e2e_shot chart "$PICKER" >/dev/null
e2e_key Escape
e2e_wait_gone "$TITLE"
cmp "$FILE" "$ORIGINAL" >&2 || e2e_fail "Esc in the picker changed the file"

# Byte 0 is 'A' (0x41), row 2, column 1 of the chart; the cell to its right is 'B' (0x42).
e2e_focus "$WIN"
e2e_key Return
PICKER=$(e2e_find_window "$TITLE" 10)
e2e_focus "$PICKER"
e2e_key Right
e2e_key Return
e2e_wait_gone "$TITLE"
e2e_wait_byte "$FILE" 0 42
cmp -s <(tail -c +2 "$FILE") <(tail -c +2 "$ORIGINAL") || e2e_fail "bytes other than 0 changed"

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
e2e_note "passed"
