# An edit undone in the next run of the program, as a user does it: a byte changed with the
# keyboard, the program closed, started again on the file, Ctrl+Z. The byte on disk is the one
# from before the edit, nothing else changed, and the journal that carried the edit over is
# private to the user. Ctrl+Y then brings the edit back.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

FILE=$E2E_TMP/undo.bin
ORIGINAL=$E2E_TMP/original.bin
EXPECTED=$E2E_TMP/expected.bin
OFFSET=300                  # typed in decimal: the go-to dialog starts on DEC
NEW=5c                      # typed in hexadecimal: the byte-value dialog opens in the view's radix
python3 - "$FILE" "$EXPECTED" "$OFFSET" "$NEW" <<'EOF_PY'
import sys
path, expected, offset, new = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4], 16)
data = bytearray((i * 11 + 5) & 0xFF for i in range(1000))
if data[offset] == new:
    sys.exit("the new value must differ from the old one")
open(path, "wb").write(data)
data[offset] = new
open(expected, "wb").write(data)
EOF_PY
cp "$FILE" "$ORIGINAL"
OLD=$(od -An -tx1 -j "$OFFSET" -N 1 "$FILE" | tr -d ' \n')

e2e_start_app "$FILE"
WIN=$(e2e_find_window "undo.bin - Tolvane")
e2e_focus "$WIN"
e2e_key F5
GOTO=$(e2e_find_window "Переход на адрес" 10)
e2e_focus "$GOTO"
e2e_type "$OFFSET"
e2e_key Return
e2e_wait_gone "Переход на адрес"
e2e_focus "$WIN"
e2e_key Return
VALUE=$(e2e_find_window "Изменение значения байта" 10)
e2e_focus "$VALUE"
e2e_type "$NEW"
e2e_key Return
e2e_wait_gone "Изменение значения байта"
e2e_wait_byte "$FILE" "$OFFSET" "$NEW"
cmp "$FILE" "$EXPECTED" >&2 || e2e_fail "the edit changed other bytes"

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"

# The journal: one file in a private folder, holding the old byte.
JOURNALS=$XDG_STATE_HOME/tolvane
[ -d "$JOURNALS" ] || e2e_fail "no journal folder at $JOURNALS"
[ "$(stat -c %a "$JOURNALS")" = 700 ] || e2e_fail "the journal folder has mode $(stat -c %a "$JOURNALS"), not 700"
mapfile -t journal_files < <(find "$JOURNALS" -mindepth 1)
[ "${#journal_files[@]}" -eq 1 ] || e2e_fail "expected one journal, found: ${journal_files[*]}"
[ "$(stat -c %a "${journal_files[0]}")" = 600 ] || e2e_fail "the journal has mode $(stat -c %a "${journal_files[0]}"), not 600"

# The next run, on the same file: Ctrl+Z puts the old byte back.
e2e_start_app "$FILE"
WIN=$(e2e_find_window "undo.bin - Tolvane")
e2e_focus "$WIN"
e2e_key ctrl+z
e2e_wait_byte "$FILE" "$OFFSET" "$OLD"
cmp "$FILE" "$ORIGINAL" >&2 || e2e_fail "the undo left the file other than it was before the edit"
e2e_shot undone "$WIN" >/dev/null

# And Ctrl+Y brings the edit back.
e2e_key ctrl+y
e2e_wait_byte "$FILE" "$OFFSET" "$NEW"
cmp "$FILE" "$EXPECTED" >&2 || e2e_fail "the redo left the file other than after the edit"

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
e2e_note "passed: byte $OFFSET undone to $OLD in the next run, and redone to $NEW"
