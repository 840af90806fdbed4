#!/usr/bin/env bash
# cmake --install lays out the program, its desktop entry, icons, metainfo and manual page under
# the prefix, each where a Linux desktop looks for it, and they name one another consistently.
. "$(dirname "$0")/common.sh"
need file file

root=$scratch/root
install_into "$root"
usr=$root/usr
id=io.github.pemu.tolvane

for f in bin/tolvane share/applications/tolvane.desktop share/metainfo/$id.metainfo.xml \
         share/man/man1/tolvane.1.gz share/man/ru/man1/tolvane.1.gz share/icons/hicolor/scalable/apps/tolvane.svg share/doc/tolvane/copyright \
         share/doc/tolvane/changelog.gz; do
  [ -f "$usr/$f" ] || fail "$f is not installed"
done
[ -x "$usr/bin/tolvane" ] || fail "bin/tolvane is not executable"

# Each PNG of the theme has the size its folder promises; a desktop picks the file by the folder.
for size in 16 32 48 64 128; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/tolvane.png
  [ -f "$png" ] || fail "the ${size}x${size} icon is not installed"
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png is $(file -b "$png")"
done
grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/tolvane.svg" || fail "the scalable icon is not an SVG"

# The desktop entry starts the installed program on the file it is given, under its own icon.
entry=$usr/share/applications/tolvane.desktop
[ "$(desktop_value "$entry" Name)" = Tolvane ] || fail "Name is not Tolvane"
[ "$(desktop_value "$entry" Exec)" = "tolvane %f" ] || fail "Exec is not 'tolvane %f'"
[ "$(desktop_value "$entry" Icon)" = tolvane ] || fail "Icon is not tolvane"
[ "$(desktop_value "$entry" Terminal)" = false ] || fail "Terminal is not false"
[ "$(desktop_value "$entry" MimeType)" = "application/octet-stream;" ] || fail "MimeType is not application/octet-stream;"
[ "$(desktop_value "$entry" Categories)" = "Utility;FileTools;" ] || fail "Categories is not Utility;FileTools;"
[ -n "$(desktop_value "$entry" Comment)" ] || fail "there is no English Comment"
desktop_value "$entry" 'Comment\[ru\]' | grep -qP '\p{Cyrillic}' || fail "there is no Russian Comment[ru]"
exec_name=$(desktop_value "$entry" Exec | cut -d' ' -f1)
[ -x "$usr/bin/$exec_name" ] || fail "Exec names $exec_name, which is not in bin/"

# The metainfo points at the desktop entry by its file name.
grep -q "<launchable type=\"desktop-id\">tolvane.desktop</launchable>" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch tolvane.desktop"
grep -q "<id>$id</id>" "$usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo file name and its id differ"

# A version bump must reach the newest release of the metainfo, the changelog's newest entry and
# the manual page's title line.
newest=$(grep -o '<release version="[^"]*"' "$usr/share/metainfo/$id.metainfo.xml" | head -1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the newest release in the metainfo is $newest, the project is $version"
entry=$(zcat "$usr/share/doc/tolvane/changelog.gz" | sed -n '1s/^tolvane (\([^)]*\)) .*/\1/p')
[ "$entry" = "$version" ] || fail "the changelog's newest entry is of version '$entry', the project is $version"
for page in man1/tolvane.1.gz ru/man1/tolvane.1.gz; do
  grep -q "^\.TH TOLVANE 1 .*\"Tolvane $version\"" <<<"$(zcat "$usr/share/man/$page")" || fail "the manual page $page is not of version $version"
done
# Both pages are of one date: a change of the one is a change of the other.
page_date() { zcat "$usr/share/man/$1" | sed -n 's/^\.TH TOLVANE 1 \([^ ]*\) .*/\1/p'; }
[ -n "$(page_date man1/tolvane.1.gz)" ] && [ "$(page_date man1/tolvane.1.gz)" = "$(page_date ru/man1/tolvane.1.gz)" ] ||
  fail "the English and the Russian manual pages bear different dates"

# The copyright file and the metainfo state one licence for the program.
licence=$(sed -n '/^Files: \*$/,/^$/ s/^License: //p' "$usr/share/doc/tolvane/copyright")
[ -n "$licence" ] || fail "the copyright file has no License for Files: *"
grep -q "<project_license>$licence</project_license>" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo's project licence is not $licence, the copyright file's"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/tolvane" --version) || fail "tolvane --version failed"
[ "$out" = "tolvane $version" ] || fail "tolvane --version printed '$out'"
echo "installed layout ok"
