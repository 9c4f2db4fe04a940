#!/bin/sh
# Regenerates the picture fixtures with ImageMagick. The decoder tests know their pixels:
#   pattern.*  4 x 2: red, green, blue, (10,20,30) / white, black, (128,128,128), (200,100,50)
#   alpha.png  4 x 1 of (10,20,30) with alpha 0, 127, 128, 255; alpha.gif the same in GIF,
#              whose pixels are either transparent or opaque
#   blocks.jpg 16 x 8: an 8 x 8 block of (200,100,50), then one of (10,20,30)
#   grey.png   4 x 1 grey levels 0, 85, 170, 255 stored as a one-channel PNG
#   pattern16.png  the pattern with 16 bits per sample
#   animation.gif  the pattern, then a black frame
#   not-a-picture.png, truncated.png  text, and the first 40 bytes of pattern.png
#   page.png   128 x 32, a whole page at the editor's default size: a ramp from white on the
#              left to black on the right, a red block and a blue block
#   page-narrow.png  127 x 32 grey: one column short of that page
set -e
cd "$(dirname "$0")"
IM=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf 'P3\n4 2\n255\n255 0 0  0 255 0  0 0 255  10 20 30\n255 255 255  0 0 0  128 128 128  200 100 50\n' > "$tmp/pattern.ppm"
printf 'P3\n4 2\n255\n0 0 0  0 0 0  0 0 0  0 0 0\n0 0 0  0 0 0  0 0 0  0 0 0\n' > "$tmp/black.ppm"
{ printf 'P7\nWIDTH 4\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n'
  printf '\012\024\036\000\012\024\036\177\012\024\036\200\012\024\036\377'; } > "$tmp/alpha.pam"

$IM "$tmp/pattern.ppm" -strip pattern.png
$IM "$tmp/pattern.ppm" -strip -depth 16 PNG48:pattern16.png
$IM "$tmp/pattern.ppm" BMP3:pattern.bmp
$IM "$tmp/pattern.ppm" -compress none pattern.tiff
# TGA and XPM by hand: this ImageMagick writes TGA rows top first while marking them bottom
# first, and names XPM colours that other readers take differently (its "green" is 0,255,0).
# 18-byte TGA header: no id, no colour map, type 2 (true colour), 4 x 2, 24 bits, descriptor
# 0 (rows from the bottom up); then B, G, R per pixel, the bottom row first.
{ printf '\000\000\002\000\000\000\000\000\000\000\000\000\004\000\002\000\030\000'
  printf '\377\377\377\000\000\000\200\200\200\062\144\310'
  printf '\000\000\377\000\377\000\377\000\000\036\024\012'; } > pattern.tga
cat > pattern.xpm <<'XPM'
/* XPM */
static const char *pattern[] = {
"4 2 8 1",
"r c #FF0000",
"g c #00FF00",
"b c #0000FF",
"d c #0A141E",
"w c #FFFFFF",
"k c #000000",
"m c #808080",
"o c #C86432",
"rgbd",
"wkmo"
};
XPM
$IM "$tmp/pattern.ppm" pattern.ppm
$IM "$tmp/pattern.ppm" pattern.ico
$IM "$tmp/pattern.ppm" "$tmp/black.ppm" animation.gif
$IM "$tmp/alpha.pam" -strip PNG32:alpha.png
$IM "$tmp/alpha.pam" alpha.gif
$IM -size 4x1 xc:black -fill 'rgb(85,85,85)' -draw 'point 1,0' -fill 'rgb(170,170,170)' -draw 'point 2,0' \
    -fill white -draw 'point 3,0' -strip -colorspace Gray -depth 8 -define png:color-type=0 grey.png
$IM -size 8x8 'xc:rgb(200,100,50)' -size 8x8 'xc:rgb(10,20,30)' +append -quality 100 -sampling-factor 1x1 blocks.jpg
printf 'not a picture\n' > not-a-picture.png
head -c 40 pattern.png > truncated.png
$IM -size 32x128 gradient:white-black -rotate -90 -fill 'rgb(200,40,40)' -draw 'rectangle 8,4 23,27' \
    -fill 'rgb(30,60,220)' -draw 'rectangle 100,8 119,23' -strip -depth 8 page.png
$IM -size 127x32 'xc:rgb(128,128,128)' -strip page-narrow.png
