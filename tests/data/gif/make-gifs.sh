#!/bin/sh
# Regenerates the GIF fixtures and their golden frames with ImageMagick 6. The golden files
# are ImageMagick's own reading of each GIF: every frame composed onto the previous ones
# (-coalesce), stacked top to bottom in one binary PPM. The animation's frames all have
# disposal method 1, so composing without carrying out any disposal gives the same pictures.
set -eu
IM=/usr/bin/convert
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 128 x 32, 4 frames: a full first frame, then sub-rectangles with a transparent index and
# local colour tables where ImageMagick wants them.
$IM -size 128x32 gradient:navy-orange "$tmp/base.png"
for i in 0 1 2 3; do
    x=$((10 + i * 30))
    $IM "$tmp/base.png" -fill white -draw "circle $x,16 $((x + 7)),16" \
        -fill red -draw "rectangle $((100 - i * 25)),4 $((108 - i * 25)),10" "$tmp/f$i.png"
done
$IM -dispose None -delay 8 "$tmp"/f0.png "$tmp"/f1.png "$tmp"/f2.png "$tmp"/f3.png \
    -colors 64 -layers Optimize -loop 0 anim128x32.gif
$IM anim128x32.gif -coalesce -append ppm:anim128x32.ppm

# One interlaced GIF87a frame of 200 colours, odd height so every pass ends early.
$IM -seed 3 -size 61x29 plasma:fractal -colors 200 -interlace GIF GIF87:interlaced61x29.gif
$IM interlaced61x29.gif -coalesce -append ppm:interlaced61x29.ppm
