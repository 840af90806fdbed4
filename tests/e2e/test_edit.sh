# A byte changed with the keyboard alone, as a user does it: F5, an address, Enter (OK of the
# go-to dialog), Enter (the byte-value dialog on the byte there), a value, Enter. The change must
# be in the file at once, at that offset, and nowhere else, and forced to the disk before the
# program goes on (its positioned write followed by fdatasync on the same descriptor, as strace
# sees the real run); closing the program writes nothing.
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

command -v strace >/dev/null || e2e_fail "strace is missing; install the Debian package strace (scripts/setup.sh lists it)"
TRACE=$E2E_TMP/strace.log
E2E_APP_WRAPPER=(strace -qq -e trace=pwrite64,pwritev2,fdatasync -e signal=none -o "$TRACE")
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
# The one write of the byte, durable when it returns: made with RWF_DSYNC, or followed by a
# successful fdatasync of its descriptor before any other write.
python3 - "$TRACE" "$OFFSET" <<'EOF' || { cat "$TRACE" >&2; e2e_fail "the byte was not forced to the disk by its write"; }
import re, sys, time
path, offset = sys.argv[1], int(sys.argv[2])
plain = re.compile(r"pwrite64\((\d+), .*, 1, %d\) = 1$" % offset)
dsync = re.compile(r"pwritev2\((\d+), \[\{iov_base=.*, iov_len=1\}\], 1, %d, (\S+)\) = 1$" % offset)
for _ in range(100):  # strace writes its log a little after the call returns
    calls = [re.sub(r"\)\s+= ", ") = ", l.strip()) for l in open(path)
             if l.startswith(("pwrite64(", "pwritev2(", "fdatasync("))]
    writes = [i for i, l in enumerate(calls) if plain.match(l) or dsync.match(l)]
    if len(writes) == 1 and (dsync.match(calls[writes[0]]) or writes[0] + 1 < len(calls)):
        break
    time.sleep(0.05)
if len(writes) != 1:
    sys.exit("%d writes of one byte at %d" % (len(writes), offset))
write = calls[writes[0]]
m = dsync.match(write)
if m:
    if "RWF_DSYNC" not in m.group(2).split("|"):
        sys.exit("the write %s was not made with RWF_DSYNC" % write)
    sys.exit(0)
fd = plain.match(write).group(1)
following = calls[writes[0] + 1] if writes[0] + 1 < len(calls) else "nothing"
if following != "fdatasync(%s) = 0" % fd:
    sys.exit("after the write came %s, not fdatasync(%s) = 0" % (following, fd))
EOF
e2e_shot window "$WIN" >/dev/null

e2e_focus "$WIN"
e2e_key Escape
e2e_wait_exit 10
[ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_APP_STATUS, expected 0"
cmp "$FILE" "$EXPECTED" >&2 || e2e_fail "the file changed when the program closed"
e2e_note "passed: byte $OFFSET is now $NEW, nothing else changed"
