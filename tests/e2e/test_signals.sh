# The signals of a logout, kill and Ctrl+C (SIGHUP, SIGTERM, SIGINT) end the program as File >
# Exit does: status 0, this run's recent-file list on disk, the file unchanged, also with a
# dialog open; under nohup SIGHUP changes nothing. And after "--" a name Qt would take as its option (-reverse, and those only the X
# platform reads: -display, -geometry, -title, -name) is a file name.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

mkdir -p "$E2E_TMP/data"
FILE=$E2E_TMP/data/sample.bin
OTHER=$E2E_TMP/data/other.bin
printf 'Tolvane signal test\n' >"$FILE"
printf 'listed before\n' >"$OTHER"
cp "$FILE" "$E2E_TMP/original.bin"

# A list from an earlier run, so that writing it back must keep the older entry below the new.
settings_before()
{
    mkdir -p "$(dirname "$SETTINGS_FILE")"
    printf '[Recent%%20File%%20List]\nFile1=%s\n' "$OTHER" >"$SETTINGS_FILE"
}

expect_list()
{
    python3 - "$SETTINGS_FILE" "$@" <<'EOF_PY' || e2e_fail "settings file after $SIG: $(cat "$SETTINGS_FILE")"
import sys
section, got = None, {}
for line in open(sys.argv[1], encoding="utf-8").read().splitlines():
    if line.startswith("["):
        section = line
    elif "=" in line and section == "[Recent%20File%20List]":
        key, value = line.split("=", 1)
        got[key] = value
want = {f"File{i + 1}": path for i, path in enumerate(sys.argv[2:])}
if got != want:
    sys.exit(f"recent files {got}, expected {want}")
EOF_PY
}

for SIG in TERM HUP INT; do
    settings_before
    e2e_start_app "$FILE"
    e2e_find_window "sample.bin - Tolvane" >/dev/null
    kill -s "$SIG" "$E2E_APP_PID"
    e2e_wait_exit 10
    [ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS after SIG$SIG, expected 0"
    e2e_no_window "sample.bin - Tolvane" || e2e_fail "the window is still there after SIG$SIG"
    expect_list "$FILE" "$OTHER"
    cmp -s "$FILE" "$E2E_TMP/original.bin" || e2e_fail "SIG$SIG changed the file"
    e2e_note "SIG$SIG: status 0, list written"
done

# Started under nohup, the program outlives the terminal: SIGHUP, ignored by whoever started it,
# stays ignored, while SIGTERM still ends it in order.
settings_before
E2E_APP_WRAPPER=(nohup)
e2e_start_app "$FILE"
unset E2E_APP_WRAPPER
e2e_find_window "sample.bin - Tolvane" >/dev/null
IGNORED=$(awk '/^SigIgn:/ { print $2 }' "/proc/$E2E_APP_PID/status")
(((0x$IGNORED & 1) != 0)) || e2e_fail "the program catches SIGHUP under nohup (ignored mask $IGNORED)"
kill -s HUP "$E2E_APP_PID"
sleep 1
e2e_process_ended "$E2E_APP_PID" && e2e_fail "under nohup, SIGHUP ended the program"
e2e_find_window "sample.bin - Tolvane" 2 >/dev/null
kill -s TERM "$E2E_APP_PID"
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS after SIGTERM under nohup, expected 0"
expect_list "$FILE" "$OTHER"
cmp -s "$FILE" "$E2E_TMP/original.bin" || e2e_fail "the run under nohup changed the file"
e2e_note "under nohup: SIGHUP ignored, SIGTERM ended it with status 0 and the list written"

# A dialog with a value typed in: the signal cancels it (nothing written), then the program ends.
SIG=TERM
settings_before
e2e_start_app "$FILE"
WIN=$(e2e_find_window "sample.bin - Tolvane")
e2e_focus "$WIN"
e2e_key Return
VALUE=$(e2e_find_window "Изменение значения байта" 10)
e2e_focus "$VALUE"
e2e_type "ff"
e2e_shot value-dialog-before-signal "$VALUE" >/dev/null
kill -s TERM "$E2E_APP_PID"
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS after SIGTERM with a dialog open, expected 0"
cmp -s "$FILE" "$E2E_TMP/original.bin" || e2e_fail "the dialog's value was written although the signal cancelled it"
expect_list "$FILE" "$OTHER"
e2e_note "SIGTERM with a dialog open: cancelled, status 0, list written"

# "tolvane -- -reverse" opens the file named -reverse, in a window laid out left to right: the
# same bytes under a plain name must look the same, pixel for pixel.
cp "$FILE" "$E2E_TMP/data/-reverse"
cp "$FILE" "$E2E_TMP/data/plain.bin"
shoot()
{
    local title=$1 name=$2 win
    shift 2
    E2E_APP_CWD=$E2E_TMP/data e2e_start_app "$@"
    win=$(e2e_find_window "$title")
    sleep 0.3 # the first paint
    e2e_shot "$name" "$win"
    kill -s TERM "$E2E_APP_PID"
    e2e_wait_exit 10
}
REVERSE_SHOT=$(shoot "-reverse - Tolvane" reverse-named-file -- -reverse)
PLAIN_SHOT=$(shoot "plain.bin - Tolvane" plain-named-file plain.bin)
# The caret blinks; anything mirrored differs in thousands of pixels.
DIFFERENT=$(compare -metric AE "$REVERSE_SHOT" "$PLAIN_SHOT" null: 2>&1 || true)
[ "${DIFFERENT%%.*}" -lt 300 ] 2>/dev/null ||
    e2e_fail "the window of '-- -reverse' differs from the plain one in $DIFFERENT pixels"
e2e_note "passed: -- -reverse opened the file -reverse, not mirrored ($DIFFERENT pixels differ)"

# The options only the X platform reads, each followed by a name Qt would take as its value.
printf 'decoy\n' >"$E2E_TMP/data/decoy"
for OPTION in -display -geometry -title -name -visual -sync; do
    cp "$FILE" "$E2E_TMP/data/$OPTION"
    E2E_APP_CWD=$E2E_TMP/data e2e_start_app -- "$OPTION" decoy
    e2e_find_window "$OPTION - Tolvane" >/dev/null
    kill -s TERM "$E2E_APP_PID"
    e2e_wait_exit 10
    [ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS for -- $OPTION, expected 0"
done
e2e_note "passed: the X platform's options after -- open the files of their names"
