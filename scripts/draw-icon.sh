#!/bin/sh
# Draws the program's icon from the maker's mark (public/moravel-logo.svg, which draw-web-images.sh makes):
# the mark on a dark rounded tile, so that its white strokes show on light panels too. Writes config/icons/:
# one PNG for each size that desktops ask for and the scalable SVG (run by hand; the results are committed,
# and the build embeds them). Needs ImageMagick.
set -eu
cd "$(dirname "$0")/.."
mark=public/moravel-logo.svg
out=config/icons
mkdir -p "$out"

# The tile is drawn at 1024 pixels and the mark centred on it at 60 % of its width (the mark is 59 x 40).
tile='#121212'
radius=225
left=205
top=304
scale=10.4

# The mark's paths, one "fill path-data" line each.
paths=$(sed -e 's/<path d="\([^"]*\)" fill="\([^"]*\)"\/>/\n\2 \1\n/g' "$mark" | grep '^#')
[ -n "$paths" ] || { echo "no paths in $mark" >&2; exit 1; }

drawing="translate $left,$top scale $scale,$scale"
elements=""
while read -r fill data; do
  drawing="$drawing fill '$fill' path '$data'"
  elements="$elements<path d=\"$data\" fill=\"$fill\"/>"
done <<EOF
$paths
EOF

cat > "$out/scalable.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 1024 1024"><rect width="1024" height="1024" rx="$radius" fill="$tile"/><g transform="translate($left $top) scale($scale)">$elements</g></svg>
SVG

convert -size 1024x1024 xc:none -fill "$tile" -draw "roundrectangle 0,0 1023,1023 $radius,$radius" \
  -draw "$drawing" -depth 8 -define png:color-type=6 "$out/1024.png"
for size in 16 22 24 32 48 64 128 256; do
  convert "$out/1024.png" -scale "${size}x${size}" -depth 8 -define png:color-type=6 \
    -strip "$out/$size.png"
done
rm "$out/1024.png"
