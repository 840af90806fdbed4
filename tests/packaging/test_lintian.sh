#!/usr/bin/env bash
# lintian, as Debian checks a package, finds nothing to object to in the .deb cpack builds: no
# error and no warning. Its advice about running it as root concerns the build machine, not the
# package, and is the one line let through.
. "$(dirname "$0")/common.sh"
need lintian lintian
need dpkg-deb dpkg

build_deb
status=0
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
report=$(grep -v 'running with root privileges is not recommended' "$scratch/lintian.log" || true)
[ -n "$report" ] && printf '%s\n' "$report"
if [ "$status" -ne 0 ] || printf '%s\n' "$report" | grep -q '^[EW]: '; then
  fail "lintian objects to $(basename "$deb") (exit status $status)"
fi
echo "lintian found nothing in $(basename "$deb")"
