#!/usr/bin/env bash
# The whole converter importing a 1,000-frame 128 x 32 video into pages and writing them as
# one TXT picture (`lumagrid-convert --load animation VIDEO out.txt`) against the ffmpeg tool
# decoding the same file to raw BGR (`ffmpeg -i VIDEO -f rawvideo -pix_fmt bgr24 -y
# /dev/null`), side by side. The decode alone is the bound. Wall and CPU (user + system)
# times are medians of RUNS runs of each whole process, start-up included, the two programs'
# runs alternating; peak memory is the largest resident set seen (ours holds the 999 pages).
# Usage: bench/convert_video_vs_ffmpeg.sh [BUILD_DIR] [RUNS]   (defaults: build, 11)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-11}
converter=$build/lumagrid-convert
[[ -x $converter ]] || { echo "build $converter first" >&2; exit 2; }
source bench/bench_common.sh

source bench/video_side_by_side.sh

# Converts $1 with dithering $2; checks the 999 pages came out.
convert() {
  "$converter" --quiet --load animation --dither "$2" "$1" "$work/out.txt"
}
check_pages() {
  local pages
  pages=$(($(grep -c '^$' "$work/out.txt") + 1))
  ((pages == 999)) || { echo "$1: $pages pages, not 999" >&2; exit 1; }
}

table_head
for clip in "${clips[@]}"; do
  IFS='|' read -r name file args <<<"$clip"
  make_clip "$name" "$file" "$args"
  convert "$work/$file" none && check_pages "$file"  # warms the cache too
  theirs_cmd=("${ffmpeg_decode[@]/CLIP/$work/$file}")
  ours_cmd=("$converter" --quiet --load animation "$work/$file" "$work/out.txt")
  alternate
  table_row "$name" "$ours_row" "$theirs_row"
  if [[ $file == h264.mp4 ]]; then
    ours_cmd=("$converter" --quiet --load animation --dither stucki "$work/$file" "$work/out.txt")
    alternate
    table_row "$name, stucki" "$ours_row" "$theirs_row"
  fi
done
