#!/usr/bin/env bash
# Times lumagrid-convert against ImageMagick on the same job, side by side in one run:
# a 1920 x 1080 colour picture reduced to the four default grey levels with error diffusion
# and written as a plain PGM. Usage: bench/convert_vs_imagemagick.sh [RUNS] (default 7).
# Needs build/lumagrid-convert and ImageMagick (/usr/bin/convert).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
converter=$PWD/build/lumagrid-convert
magick=/usr/bin/convert
[[ -x $converter ]] || { echo "build/lumagrid-convert is missing: build first" >&2; exit 1; }
[[ -x $magick ]] || { echo "ImageMagick's $magick is missing (apt-get install imagemagick)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$magick" -seed 7 -size 1920x1080 plasma:fractal "$work/in.png"
# The levels of the default display: 20, 33, 66 and 100 % of 255.
"$magick" -size 1x1 xc:'gray(51)' xc:'gray(84)' xc:'gray(168)' xc:'gray(255)' +append "$work/palette.png"

# Median wall time in milliseconds of a command run $runs times.
median_ms() {
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

printf '%-46s %10s\n' "job (1920x1080 picture -> 4-level PGM)" "median ms"
for mode in none ordered stucki; do
    ms=$(median_ms "$converter" --size 1920x1080 --dither "$mode" --quiet "$work/in.png" "$work/lg-$mode.pgm")
    printf '%-46s %10s\n' "lumagrid-convert --dither $mode" "$ms"
done
ms=$(median_ms "$magick" "$work/in.png" -colorspace gray -dither FloydSteinberg -remap "$work/palette.png" \
    -compress none "$work/im.pgm")
printf '%-46s %10s\n' "convert -dither FloydSteinberg -remap" "$ms"
ms=$(median_ms "$magick" "$work/in.png" -colorspace gray -dither None -remap "$work/palette.png" \
    -compress none "$work/im-none.pgm")
printf '%-46s %10s\n' "convert -dither None -remap" "$ms"
