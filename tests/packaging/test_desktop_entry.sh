#!/usr/bin/env bash
# The installed desktop entry passes desktop-file-validate with neither errors nor warnings.
. "$(dirname "$0")/common.sh"
need desktop-file-validate desktop-file-utils

install_into "$scratch/root"
entry=$scratch/root/usr/share/applications/tolvane.desktop
status=0
report=$(desktop-file-validate "$entry" 2>&1) || status=$?
[ -z "$report" ] || printf '%s\n' "$report"
[ "$status" -eq 0 ] || fail "desktop-file-validate exited with $status"
# Two main categories (Utility and Development) are asked for, so that hint is expected; errors and
# warnings are not.
if printf '%s\n' "$report" | grep -E ': (error|warning):'; then
  fail "desktop-file-validate reported the lines above"
fi
echo "desktop entry ok"
