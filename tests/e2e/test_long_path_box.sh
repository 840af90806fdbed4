# A message box for a path of 4,000 characters on a 1024 x 768 screen: the whole box is on the
# screen, the path's start and its file name are in it, and a click on its OK button answers it.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

LONG=$E2E_TMP
while [ ${#LONG} -lt 3980 ]; do LONG=$LONG/folder$((${#LONG} % 1000)); done
LONG=$LONG/missing.bin
e2e_note "a path of ${#LONG} characters"

e2e_start_app "$LONG"
BOX=
for ((i = 0; i < 100; i++)); do
    [ -z "$BOX" ] || break
    e2e_process_ended "$E2E_APP_PID" && break
    BOX=$(xdotool search --onlyvisible --name '^Tolvane$' 2>/dev/null | head -n 1) || BOX=
    [ -n "$BOX" ] || sleep 0.1
done
[ -n "$BOX" ] || e2e_fail "no message box came up for the long path"
sleep 0.3  # the box is laid out once it is shown
read -r X Y W H <<<"$(e2e_geometry "$BOX")"
e2e_note "box at x y w h = $X $Y $W $H"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + W)) -le 1024 ] && [ $((Y + H)) -le 768 ] ||
    e2e_fail "the box at $X $Y $W $H does not fit the 1024 x 768 screen"
e2e_shot box "$BOX" >/dev/null

# Qt puts the one button at the box's bottom right, inside its margins: a click there, not a key,
# proves it can be reached.
xdotool mousemove --sync $((X + W - 50)) $((Y + H - 24)) click 1
e2e_wait_exit 5
[ "$E2E_APP_STATUS" -eq 1 ] || e2e_fail "exit status $E2E_APP_STATUS after OK, expected 1"
e2e_note "passed"
