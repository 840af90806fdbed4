#!/usr/bin/env bash
# cpack builds a Debian package that names its run-time dependencies; unpacked into a scratch root,
# it holds the installed files and its program answers --version without a display.
. "$(dirname "$0")/common.sh"
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file

build_deb

[ "$(dpkg-deb -f "$deb" Package)" = tolvane ] || fail "the package is not named tolvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for dep in libqt6widgets6 fonts-liberation2 qt6-translations-l10n libc6; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$dep\( \|$\)" || fail "Depends lacks $dep"
done

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/tolvane usr/share/applications/tolvane.desktop usr/share/metainfo/io.github.pemu.tolvane.metainfo.xml \
         usr/share/man/man1/tolvane.1.gz usr/share/man/ru/man1/tolvane.1.gz usr/share/icons/hicolor/16x16/apps/tolvane.png \
         usr/share/icons/hicolor/128x128/apps/tolvane.png usr/share/icons/hicolor/scalable/apps/tolvane.svg; do
  [ -f "$root/$f" ] || fail "the package lacks $f"
done
# Only files under /usr: a package that wrote into the build machine's paths would be useless.
strays=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$' || true)
[ -z "$strays" ] || fail "files outside /usr: $strays"
file -b "$root/usr/bin/tolvane" | grep -q ', stripped' || fail "the packaged program is not stripped"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/tolvane" --version) || fail "the packaged tolvane --version failed"
[ "$out" = "tolvane $version" ] || fail "the packaged tolvane --version printed '$out'"
echo "Debian package ok: $(basename "$deb")"
