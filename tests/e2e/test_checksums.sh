# Checksums through the real program: a selection made with Shift and the arrow keys, copied with
# Ctrl+C to learn its exact bytes, then Ctrl+Shift+H and Enter; the dialog that comes back with
# the values is copied with Ctrl+C, and every line must match what sha256sum, sha1sum, md5sum and
# zlib's crc32 say of the same bytes.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v xclip >/dev/null || { echo "missing tool: xclip" >&2; exit 2; }
E2E_SCREEN=1280x1024 e2e_start_x

FILE=$E2E_TMP/sums.bin
python3 - "$FILE" <<'EOF_PY'
import random, sys
random.seed(33)
open(sys.argv[1], "wb").write(bytes(random.randrange(256) for _ in range(300000)))
EOF_PY

e2e_start_app "$FILE"
WIN=$(e2e_find_window "sums.bin - Tolvane")
e2e_focus "$WIN"
# From the fourth byte, forty lines down and three bytes on.
e2e_key Right Right Right
for _ in $(seq 40); do e2e_key shift+Down; done
e2e_key shift+Right shift+Right shift+Right
sleep 0.3
e2e_key ctrl+c
sleep 0.3
SELECTED=$E2E_TMP/selected.bin
xclip -o -selection clipboard | python3 -c '
import sys
sys.stdout.buffer.write(bytes.fromhex(sys.stdin.read()))' >"$SELECTED" || e2e_fail "the copied selection is not HEX"
[ -s "$SELECTED" ] || e2e_fail "nothing was copied"
e2e_note "selected $(stat -c %s "$SELECTED") bytes"

e2e_key ctrl+shift+h
DLG=$(e2e_find_window "Контрольные суммы" 10)
e2e_focus "$DLG"
e2e_shot dialog "$DLG" >/dev/null
e2e_key Return
# The dialog closes for the run and opens again with its values: a window of its own, which may
# come within a moment of the first one's going.
FIRST=$DLG
DLG=
for _ in $(seq 600); do
    for id in $(xdotool search --onlyvisible --name "$(e2e_title_regex "Контрольные суммы")" 2>/dev/null); do
        [ "$id" != "$FIRST" ] && DLG=$id
    done
    [ -n "$DLG" ] && break
    sleep 0.05
done
[ -n "$DLG" ] || e2e_fail "the dialog did not come back with the values within 30 s"
e2e_focus "$DLG"
sleep 0.3
e2e_shot results "$DLG" >/dev/null
e2e_key ctrl+c
sleep 0.3
GOT=$(xclip -o -selection clipboard)

EXPECTED=$(
    echo "CRC-32: $(python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$SELECTED")"
    echo "MD5: $(md5sum <"$SELECTED" | cut -d' ' -f1)"
    echo "SHA-1: $(sha1sum <"$SELECTED" | cut -d' ' -f1)"
    echo "SHA-256: $(sha256sum <"$SELECTED" | cut -d' ' -f1)"
)
[ "$GOT" = "$EXPECTED" ] || e2e_fail "the dialog's values differ from the tools':
--- dialog ---
$GOT
--- tools ---
$EXPECTED"

e2e_key Escape
e2e_wait_gone "Контрольные суммы" 10
e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
e2e_note "passed: the selection's CRC-32, MD5, SHA-1 and SHA-256 match zlib, md5sum, sha1sum and sha256sum"
