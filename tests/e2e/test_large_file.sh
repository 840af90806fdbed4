# The last byte of sparse files of 4 GiB + 1 byte and of 1 TiB changed with the keyboard alone:
# Ctrl+End, Enter (the byte-value dialog on the last byte), a value, Enter. Exactly that byte
# changes: the bytes around it and at the offsets a 32-bit slip would hit read as before, the
# length stays and the file takes no more room on disk than a page.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start_x

NEW=c3

# e2e_dump FILE OFFSET COUNT: the bytes as od shows them, one line.
dump() { od -An -tx1 -v -j "$2" -N "$3" "$1" | tr -s ' \n' ' '; }

# The spots that must not change: the start, the page before the end, and the low 32 bits of
# the last offset, where an offset cut to 32 bits would have written.
spots()
{
    local file=$1 length=$2
    dump "$file" 0 16
    dump "$file" $((length - 4096)) 4095
    dump "$file" $(((length - 1) & 0xFFFFFFFF)) 1
}

edit_last_byte()
{
    local name=$1 length=$2 file="$E2E_TMP/$1.bin" before after used_before used_after
    truncate -s "$length" "$file" || e2e_fail "this file system has no sparse file of $length bytes"
    # A recognisable tail, so that a byte changed next to the last one shows.
    printf '\x11\x22\x33\x44\x55\x66\x77\x88' | dd of="$file" bs=1 seek=$((length - 8)) conv=notrunc status=none
    printf '\x99' | dd of="$file" bs=1 seek=0 conv=notrunc status=none
    before=$(spots "$file" "$length")
    used_before=$(du -k "$file" | cut -f1)

    e2e_start_app "$file"
    local win
    win=$(e2e_find_window "$name.bin - Tolvane")
    e2e_focus "$win"
    e2e_shot "$name-start" "$win" >/dev/null
    e2e_key ctrl+End
    sleep 0.3
    e2e_shot "$name-end" "$win" >/dev/null
    e2e_key Return
    local value
    value=$(e2e_find_window "Изменение значения байта" 10)
    e2e_focus "$value"
    e2e_type "$NEW"
    e2e_key Return
    e2e_wait_gone "Изменение значения байта"

    e2e_wait_byte "$file" $((length - 1)) "$NEW"
    after=$(spots "$file" "$length")
    [ "$after" = "$before" ] || e2e_fail "$name: bytes other than the last one changed"
    [ "$(stat -c %s "$file")" -eq "$length" ] || e2e_fail "$name: the length changed to $(stat -c %s "$file")"
    used_after=$(du -k "$file" | cut -f1)
    [ "$used_after" -le $((used_before + 64)) ] || e2e_fail "$name: the file grew on disk from $used_before to $used_after KiB"
    e2e_focus "$win"
    sleep 0.2
    e2e_shot "$name-edited" "$win" >/dev/null

    e2e_key Escape
    e2e_wait_exit 10
    [ "$E2E_APP_STATUS" -eq 0 ] || e2e_fail "$name: exit status $E2E_APP_STATUS, expected 0"
    [ "$(od -An -tx1 -j $((length - 2)) -N 2 "$file" | tr -d ' \n')" = "77$NEW" ] ||
        e2e_fail "$name: the last two bytes read $(od -An -tx1 -j $((length - 2)) -N 2 "$file")"
    rm -f "$file"
    e2e_note "passed: the last byte of $length bytes is now $NEW, nothing else changed"
}

edit_last_byte four-gib-and-one $(((1 << 32) + 1))
edit_last_byte one-tib $((1 << 40))
