#!/bin/sh
# Draws the web UI's own pictures into public/ (run once by hand; the results are committed).
# Needs ImageMagick and the font (`npm run fonts` puts it in public/fonts).
set -eu
cd "$(dirname "$0")/../public"
font=fonts/Geist.ttf

# The maker's mark: two letter strokes and a chevron.
cat > moravel-logo.svg <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="59" height="40" viewBox="0 0 59 40"><path d="M0 40 11 0h10L10 40Z" fill="#fff"/><path d="M16 40 27 0h9L25 40Z" fill="#fff"/><path d="M38 0h9l12 20-12 20h-9l12-20Z" fill="#E9113C"/></svg>
SVG

# A blurred abstract in magenta and pink.
convert -size 520x750 xc:'#1a0a14' \
  -fill '#d6249f' -draw 'circle 140,220 140,40' \
  -fill '#ff5fa2' -draw 'circle 380,430 380,250' \
  -fill '#9b1b6e' -draw 'circle 230,620 230,500' \
  -fill '#ff9ccf' -draw 'circle 420,130 420,70' \
  -blur 0x60 -alpha set -channel A -evaluate set 100% +channel \
  -depth 8 -define png:color-type=6 splash-background.png

# The product logo: a white wordmark over a red bar-code band that carries the maker's name.
convert -size 234x79 xc:none \
  -fill '#E9113C' -draw 'roundrectangle 0,50 233,78 4,4' \
  -fill '#7a0a20' -draw 'rectangle 8,54 10,74 rectangle 14,54 15,74 rectangle 19,54 22,74 rectangle 26,54 27,74 rectangle 31,54 33,74' \
  -fill '#7a0a20' -draw 'rectangle 200,54 202,74 rectangle 206,54 207,74 rectangle 211,54 214,74 rectangle 218,54 219,74 rectangle 223,54 225,74' \
  -font "$font" -fill white -pointsize 15 -gravity south -annotate +0+7 'MORAVEL' \
  -pointsize 44 -gravity north -annotate +0-4 'SABLO' \
  -depth 8 -define png:color-type=6 sablo-logo.png

# Miniatures of the window: title bar, sidebar and a few content rows.
miniature() { # name background panel line
  convert -size 155x100 xc:none \
    -fill "$2" -draw 'roundrectangle 0,0 154,99 8,8' \
    -fill "$3" -draw 'roundrectangle 6,14 38,93 4,4' \
    -fill "$4" -draw 'rectangle 6,5 20,8' \
    -fill '#E9113C' -draw 'rectangle 135,5 148,8' \
    -fill "$3" -draw 'roundrectangle 46,14 148,30 3,3 roundrectangle 46,36 148,52 3,3 roundrectangle 46,58 148,74 3,3' \
    -fill "$4" -draw 'rectangle 52,20 100,24 rectangle 52,42 90,46 rectangle 52,64 110,68 rectangle 12,22 32,25 rectangle 12,31 30,34 rectangle 12,40 32,43' \
    -fill '#E9113C' -draw 'roundrectangle 128,19 142,25 3,3' \
    -depth 8 -define png:color-type=6 "$1"
}
miniature ui-dark.png '#16171a' '#26282d' '#e6e8ee'
miniature ui-light.png '#f4f4f5' '#ffffff' '#1f2937'
