#!/usr/bin/env bash
# The installed manual page renders at 80 columns without a single groff warning and has every
# section a user looks for.
. "$(dirname "$0")/common.sh"
need man man-db

install_into "$scratch/root"
page=$scratch/root/usr/share/man/man1/tolvane.1.gz
# man can leave troff writing to stderr after it has returned, so wait for the pipe to close.
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l failed: $warnings"
[ -z "$warnings" ] || { printf '%s\n' "$warnings" >&2; fail "man --warnings reported the lines above"; }

text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS MENUS "EXCLUSIVE ACCESS" FILES "EXIT STATUS"; do
  printf '%s\n' "$text" | grep -qx "$section" || fail "the page has no $section section"
done
while IFS= read -r line; do
  [ ${#line} -le 80 ] || fail "a line is wider than 80 columns: $line"
done <<<"$text"
echo "manual page ok"
