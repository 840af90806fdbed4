#!/usr/bin/env bash
# The installed desktop entry passes desktop-file-validate without a word: no error, no warning
# and no hint (such as two main categories, which list the program twice in a menu).
. "$(dirname "$0")/common.sh"
need desktop-file-validate desktop-file-utils

install_into "$scratch/root"
entry=$scratch/root/usr/share/applications/tolvane.desktop
status=0
report=$(desktop-file-validate "$entry" 2>&1) || status=$?
[ -z "$report" ] || printf '%s\n' "$report"
[ "$status" -eq 0 ] || fail "desktop-file-validate exited with $status"
[ -z "$report" ] || fail "desktop-file-validate reported the lines above"
echo "desktop entry ok"
