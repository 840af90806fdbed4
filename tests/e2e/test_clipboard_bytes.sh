# A copy's raw bytes through a second program, as the X clipboard carries them: Ctrl+A and Ctrl+C
# in the character pane offer every byte of the file as application/octet-stream (xclip reads them
# back exactly, though the text shows most of them as "."), and bytes another program offers
# are what Ctrl+V writes.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v xclip >/dev/null || { echo "missing tool: xclip" >&2; exit 2; }
e2e_start_x

FILE=$E2E_TMP/bytes.bin
OFFER=$E2E_TMP/offer.bin
python3 - "$FILE" "$OFFER" <<'EOF_PY'
import sys
open(sys.argv[1], "wb").write(bytes(range(256)))
open(sys.argv[2], "wb").write(bytes([0x00, 0xFF, 0x2E, 0x0A, 0x0D, 0x98, 0x7F, 0x01]))
EOF_PY
cp "$FILE" "$E2E_TMP/original.bin"

e2e_start_app "$FILE"
WIN=$(e2e_find_window "bytes.bin - Tolvane")
e2e_focus "$WIN"
e2e_key Tab ctrl+a ctrl+c

got=
for _ in $(seq 50); do
    if xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx 'application/octet-stream'; then
        got=1
        break
    fi
    sleep 0.1
done
[ -n "$got" ] || e2e_fail "the clipboard offers no application/octet-stream: $(xclip -selection clipboard -t TARGETS -o 2>&1)"
xclip -selection clipboard -t application/octet-stream -o >"$E2E_TMP/copied.bin"
cmp "$E2E_TMP/copied.bin" "$E2E_TMP/original.bin" >&2 || e2e_fail "the bytes on the clipboard are not the file's"
# The text beside them is the character pane's, a "." for each byte it shows as none.
text=$(xclip -selection clipboard -t UTF8_STRING -o)
case "$text" in
*.....*) ;;
*) e2e_fail "the clipboard's text is not the character pane's: $text" ;;
esac

# Another program offers bytes; the paste at the file's start writes them as they are.
xclip -quiet -selection clipboard -t application/octet-stream -i "$OFFER" >/dev/null 2>&1 &
# It serves the clipboard until it is stopped below, or the X server it serves goes with the test.
XCLIP_PID=$!
sleep 0.3
e2e_focus "$WIN"
e2e_key ctrl+Home ctrl+v
e2e_wait_byte "$FILE" 1 ff
head -c 8 "$FILE" | cmp - "$OFFER" >&2 || e2e_fail "the paste did not write the offered bytes"
tail -c +9 "$FILE" | cmp - <(tail -c +9 "$E2E_TMP/original.bin") >&2 || e2e_fail "the paste wrote past its bytes"
e2e_shot pasted "$WIN" >/dev/null
kill "$XCLIP_PID" 2>/dev/null || true

e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
e2e_note "passed: 256 bytes copied through xclip exactly, 8 bytes from xclip pasted exactly"
