#!/usr/bin/env bash
# lintian, as Debian checks a package, finds nothing to object to in the .deb cpack builds: no
# error and no warning, and of its copyright file nothing at all, down to pedantic advice. Its
# advice about running it as root concerns the build machine, not the package, and is the one line
# let through.
. "$(dirname "$0")/common.sh"
need lintian lintian
need dpkg-deb dpkg
need dpkg-source dpkg-dev

# lint WHAT ARGS...: runs lintian, shows what it says and fails on any tag it prints.
lint() {
  local what=$1
  shift
  local status=0
  lintian "$@" >"$scratch/lintian.log" 2>&1 || status=$?
  local report
  report=$(grep -v 'running with root privileges is not recommended' "$scratch/lintian.log" || true)
  [ -n "$report" ] && printf '%s\n' "$report"
  if [ "$status" -ne 0 ] || grep -q '^[EWIPX]: ' <<<"$report"; then
    fail "lintian objects to $what (exit status $status)"
  fi
}

build_deb
lint "$(basename "$deb")" --fail-on error,warning "$deb"
lint "the copyright file of $(basename "$deb")" --fail-on error,warning,info,pedantic \
  --display-info --pedantic --display-experimental -C debian/copyright "$deb"

# lintian reads a copyright file as machine-readable (DEP-5) only in a source package, so the
# package's own file goes into the smallest source package there is and its checks run on that:
# a file that is not machine-readable, lacks a field or a licence text, or cannot be parsed is
# reported there.
dpkg-deb -x "$deb" "$scratch/unpacked"
copyright=$scratch/unpacked/usr/share/doc/tolvane/copyright
[ -f "$copyright" ] || fail "the package has no usr/share/doc/tolvane/copyright"
src=$scratch/src/tolvane-$version
mkdir -p "$src/debian/source"
cp "$copyright" "$src/debian/copyright"
echo '3.0 (native)' >"$src/debian/source/format"
cat >"$src/debian/control" <<CONTROL
Source: tolvane
Section: editors
Priority: optional
Maintainer: $(dpkg-deb -f "$deb" Maintainer)
Build-Depends: debhelper-compat (= 13)
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: tolvane
Architecture: any
Depends: \${misc:Depends}, \${shlibs:Depends}
Description: binary file editor with a Russian user interface
 The package's copyright file, to be checked as a source package's.
CONTROL
cat >"$src/debian/changelog" <<CHANGELOG
tolvane ($version) unstable; urgency=medium

  * Package for lintian's copyright checks.

 -- $(dpkg-deb -f "$deb" Maintainer)  Thu, 01 Jan 2026 00:00:00 +0000
CHANGELOG
printf '#!/usr/bin/make -f\n%%:\n\tdh $@\n' >"$src/debian/rules"
chmod +x "$src/debian/rules"
(cd "$scratch/src" && dpkg-source -b "tolvane-$version" >"$scratch/dpkg-source.log" 2>&1) ||
  { cat "$scratch/dpkg-source.log" >&2; fail "dpkg-source could not build the source package"; }
lint "the copyright file as DEP-5" --fail-on error,warning,info,pedantic --display-info --pedantic \
  --display-experimental -C debian/copyright,debian/copyright/dep5 "$scratch/src/tolvane_$version.dsc"
echo "lintian found nothing in $(basename "$deb") or its copyright file"
