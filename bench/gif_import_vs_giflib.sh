#!/usr/bin/env bash
# The whole converter importing GIF animations and writing their pages as one TXT picture
# (`lumagrid-convert --quiet GIF out.txt`) against bench/giflib_import_driver, a small giflib
# program doing the same job the plain way (decode, compose, each dot's luminance and level,
# the levels as text), side by side: a 2,000-frame 128 x 32 GIF of the display's size, and a
# 640 x 480 GIF fitted onto 128 x 32 (`--fit stretch`; the peer averages the pixels under each
# dot); both write the text as the converter writes its files (a temporary file, synced, renamed
# over the target). The GIFs are made by the ffmpeg tool from its test pattern, as common encoders write
# them (frames as the changed rectangles over the ones before, transparent where unchanged).
# Wall and CPU (user + system) times are medians of RUNS runs of each whole process, start-up
# included, the two programs' runs alternating; peak memory is the largest resident set seen
# (ours holds every page).
# Usage: bench/gif_import_vs_giflib.sh [BUILD_DIR] [RUNS]   (defaults: build, 11)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-11}
converter=$build/lumagrid-convert
peer=$build/bench/giflib_import_driver
[[ -x $converter ]] || { echo "build $converter first" >&2; exit 2; }
[[ -x $peer ]] || { echo "build $peer first (make -C $build giflib_import_driver)" >&2; exit 2; }
source bench/bench_common.sh

# name, file, size, frames, the converter's options
gifs=(
  "128 x 32, 2000 fr.|small.gif|128x32|2000|"
  "640 x 480 fitted|large.gif|640x480|300|--fit stretch"
)

table_head giflib GIF
for gif in "${gifs[@]}"; do
  IFS='|' read -r name file size frames options <<<"$gif"
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=size=$size:rate=25" \
    -frames:v "$frames" "$work/$file"
  # shellcheck disable=SC2206
  ours_cmd=("$converter" --quiet $options "$work/$file" "$work/ours.txt")
  theirs_cmd=("$peer" "$work/$file" 128 32 "$work/theirs.txt")
  "${ours_cmd[@]}" && "${theirs_cmd[@]}" >/dev/null  # warms the cache
  for out in ours theirs; do
    pages=$(($(grep -c '^$' "$work/$out.txt") + 1))
    ((pages == frames)) || { echo "$name: $out wrote $pages pages, not $frames" >&2; exit 1; }
  done
  # Unfitted, the two take the same levels of the same luminances (fitted, the peer's plain
  # average rounds down).
  if [[ -z $options ]] && ! cmp -s "$work/ours.txt" "$work/theirs.txt"; then
    echo "$name: the two programs' pages differ" >&2
    exit 1
  fi
  alternate
  table_row "$name" "$ours_row" "$theirs_row"
done
