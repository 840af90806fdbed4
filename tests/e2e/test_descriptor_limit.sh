# Too few file descriptors: with both limits low the program says so on stderr, in Russian with
# the figures, and ends with status 1 before any window, where Qt used to abort or hang deaf to
# SIGTERM. With a low soft limit under a high hard one it raises the soft limit and runs. At
# exactly the figure it asks for, everything that opens descriptors works: the Open dialog, a
# search, a change written to the file.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

mkdir -p "$E2E_TMP/data"
FILE=$E2E_TMP/data/limits.bin
head -c 65536 /dev/zero >"$FILE"
printf 'TARGET' | dd of="$FILE" bs=1 seek=40000 conv=notrunc status=none

# Every limit from 8 to 20, soft and hard alike (so that nothing can be raised). The timeout
# kills a hang, which then shows as status 137.
NEEDED=
for ((n = 8; n <= 20; n++)); do
    STATUS=0
    (ulimit -n "$n" && exec timeout -s KILL 20 "$TOLVANE" "$FILE") >"$E2E_TMP/low.out" 2>&1 || STATUS=$?
    [ "$STATUS" -eq 1 ] || e2e_fail "status $STATUS under ulimit -n $n, expected 1: $(cat "$E2E_TMP/low.out")"
    [ "$(wc -l <"$E2E_TMP/low.out")" -eq 1 ] || e2e_fail "under ulimit -n $n, more than the one line: $(cat "$E2E_TMP/low.out")"
    LINE=$(cat "$E2E_TMP/low.out")
    [[ $LINE =~ ^tolvane:\ слишком\ мало\ дескрипторов\ файлов:\ разрешено\ $n,\ а\ нужно\ не\ меньше\ ([0-9]+) ]] ||
        e2e_fail "under ulimit -n $n the message was: $LINE"
    [ -z "$NEEDED" ] || [ "${BASH_REMATCH[1]}" = "$NEEDED" ] || e2e_fail "the figure needed changed: $LINE"
    NEEDED=${BASH_REMATCH[1]}
done
e2e_note "ulimit -n 8..20: status 1 and the message, need $NEEDED"

# One below the figure is refused as well; the figure itself is enough for the program's whole
# round, under a hard limit that leaves nothing to raise.
STATUS=0
(ulimit -n $((NEEDED - 1)) && exec timeout -s KILL 20 "$TOLVANE" "$FILE") >"$E2E_TMP/low.out" 2>&1 || STATUS=$?
[ "$STATUS" -eq 1 ] || e2e_fail "status $STATUS under ulimit -n $((NEEDED - 1)), expected 1"

# shellcheck disable=SC2016  # expanded by the inner shell
E2E_APP_WRAPPER=(bash -c 'ulimit -n "$0" && exec "$@"' "$NEEDED")
e2e_start_app "$FILE"
unset E2E_APP_WRAPPER
WIN=$(e2e_find_window "limits.bin - Tolvane")
grep -Eq "^Max open files +$NEEDED +$NEEDED " "/proc/$E2E_APP_PID/limits" ||
    e2e_fail "the program does not run under the limit it was given: $(grep 'open files' "/proc/$E2E_APP_PID/limits")"

# The Open dialog: its folder model, watcher and threads take the most descriptors.
e2e_focus "$WIN"
e2e_key ctrl+o
for ((i = 0; i < 100; i++)); do
    [ "$(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$i" -lt 100 ] || e2e_fail "no Open dialog within 10 s under ulimit -n $NEEDED"
sleep 1 # the folder is read on threads of its own
DIALOG=$(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null | grep -vx "$WIN" | head -n 1)
e2e_shot open-dialog "$DIALOG" >/dev/null
e2e_focus "$DIALOG"
e2e_key Escape
for ((i = 0; i < 100; i++)); do
    [ "$(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null | wc -l)" -le 1 ] && break
    sleep 0.1
done

# A search (on a thread of its own, with a handle of its own on the file), then a change of the
# byte it found, written to the file.
e2e_focus "$WIN"
e2e_key ctrl+f
FIND=$(e2e_find_window "Поиск" 10)
e2e_focus "$FIND"
e2e_type "54 41 52 47 45 54" # TARGET
e2e_key Return
e2e_wait_gone "Поиск"
sleep 0.3
e2e_focus "$WIN"
e2e_key Return
VALUE=$(e2e_find_window "Изменение значения байта" 10)
e2e_focus "$VALUE"
e2e_key ctrl+a
e2e_type "ff"
e2e_key Return
e2e_wait_gone "Изменение значения байта"
e2e_wait_byte "$FILE" 40000 ff

kill -s TERM "$E2E_APP_PID"
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS after SIGTERM under ulimit -n $NEEDED, expected 0"
grep -q "File1=$FILE" "$SETTINGS_FILE" || e2e_fail "the list was not written under ulimit -n $NEEDED"
e2e_note "ulimit -n $NEEDED: Open dialog, search, change and exit all worked"

# A low soft limit under a high hard one: raised, and the program runs.
HARD=$(ulimit -Hn)
if [ "$HARD" != unlimited ] && [ "$HARD" -lt "$NEEDED" ]; then
    e2e_note "skipped the raise: the hard limit here is $HARD, below the $NEEDED needed"
    exit 0
fi
# shellcheck disable=SC2016  # expanded by the inner shell
E2E_APP_WRAPPER=(bash -c 'ulimit -Sn 12 && exec "$@"' raise)
e2e_start_app "$FILE"
unset E2E_APP_WRAPPER
e2e_find_window "limits.bin - Tolvane" >/dev/null
read -r SOFT_NOW HARD_NOW < <(awk '/^Max open files/ { print $4, $5 }' "/proc/$E2E_APP_PID/limits")
[ "$SOFT_NOW" = "$HARD_NOW" ] || e2e_fail "the soft limit is $SOFT_NOW, not raised to the hard $HARD_NOW"
[ "$HARD_NOW" = "$HARD" ] || [ "$HARD" = unlimited ] || e2e_fail "the hard limit changed: $HARD_NOW, was $HARD"
kill -s TERM "$E2E_APP_PID"
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS after the raise, expected 0"
e2e_note "soft 12 under hard $HARD: raised to $SOFT_NOW and ran"
