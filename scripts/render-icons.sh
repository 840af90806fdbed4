#!/bin/sh
# Renders the application icon from res/tolvane.svg into the PNGs of res/icons and the window's
# 32 x 32 XPM. The SVG is rasterised at six times 128 pixels (768, which every size divides) and reduced with a box filter: its edges lie
# on a 16-pixel grid, so averaging whole blocks keeps them sharp where the resampling filters would blur
# them, and ImageMagick's own SVG renderer draws poorly at small sizes.
# The toolbar bitmap res/toolbar.xpm is drawn by hand and is not made here.
set -eu
cd "$(dirname "$0")/.."

svg=res/tolvane.svg
mkdir -p res/icons
for size in 16 32 48 64 128; do
  convert -background none -density 576 "$svg" -filter Box -resize "${size}x${size}" \
    -depth 8 -strip -define png:exclude-chunks=date,time "res/icons/tolvane-$size.png"
done

# The XPM writer names the array after the file and leaves it writable; the program includes it as C++
# and wants a constant array, so the opening line is rewritten.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert res/icons/tolvane-32.png "$tmp/tolvane.xpm"
sed '1,/^static/ s/^static .*\[\] = {$/static const char* const tolvane_xpm[] = {/' "$tmp/tolvane.xpm" > res/tolvane.xpm
grep -q '^static const char\* const tolvane_xpm\[\] = {$' res/tolvane.xpm
