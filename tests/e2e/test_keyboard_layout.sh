# Ctrl+O is a key, not a letter: with a Russian layout in force the key marked O types "щ", and
# Ctrl with it must still open the "Open" dialog. Two set-ups: the usual us,ru pair switched to
# its Russian group, and a Russian layout alone, where no group has a Latin o to fall back on.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x
command -v setxkbmap >/dev/null || e2e_fail "setxkbmap is missing"

KEY_O=32                    # evdev keycode of the key marked O
CYRILLIC_SHCHA=0x6dd        # the keysym that key gives in the Russian layout

FILE=$E2E_TMP/layout.bin
printf 'keyboard layout\n' >"$FILE"
e2e_start_app "$FILE"
WIN=$(e2e_find_window "layout.bin - Tolvane")

# name | setxkbmap layouts | group to lock (the Russian one)
CASES=(
    "us-ru|us,ru|1"
    "ru-only|ru|0"
)
for case in "${CASES[@]}"; do
    IFS='|' read -r name layouts group <<<"$case"
    setxkbmap -display "$DISPLAY" "$layouts" -option grp:alt_shift_toggle ||
        e2e_fail "$name: setxkbmap $layouts failed"
    [ "$(e2e_xkb lock "$group")" = "$group" ] || e2e_fail "$name: the Russian group $group is not in force"
    [ "$(e2e_xkb keysym "$KEY_O")" = "$CYRILLIC_SHCHA" ] ||
        e2e_fail "$name: the O key gives keysym $(e2e_xkb keysym "$KEY_O"), not Cyrillic_shcha"

    e2e_focus "$WIN"
    # The keysym that the O key gives now: xdotool presses that very key, in the group in force.
    e2e_key ctrl+Cyrillic_shcha
    DIALOG=$(e2e_find_window "Open" 10)
    e2e_shot "$name-open-dialog" "$DIALOG" >/dev/null
    [ "$(e2e_xkb group)" = "$group" ] || e2e_fail "$name: the layout group changed behind the test"

    e2e_focus "$DIALOG"
    e2e_key Escape
    for ((i = 0; i < 100; i++)); do
        e2e_no_window "Open" && break
        sleep 0.05
    done
    e2e_no_window "Open" || e2e_fail "$name: Esc did not close the Open dialog"
    e2e_process_ended "$E2E_APP_PID" && e2e_fail "$name: Esc in the dialog ended the program"
    e2e_no_window "layout.bin - Tolvane" && e2e_fail "$name: the main window is gone"
    e2e_note "$name: Ctrl+O opened the Open dialog, Esc closed it"
done

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
e2e_note "passed"
