#!/usr/bin/env bash
# Decoding every frame of a 1,000-frame 128 x 32 video: our FFmpeg video source (through
# bench/video_fetch_driver: open, then fetch positions 1 to 999 as 0x00RRGGBB) against the
# ffmpeg tool decoding the same file to raw BGR, side by side. Wall and CPU (user + system)
# times are medians of RUNS runs of each whole process, start-up included, the two programs'
# runs alternating; peak memory is the largest resident set seen.
# Usage: bench/video_vs_ffmpeg.sh [BUILD_DIR] [RUNS]   (defaults: build, 11)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-11}
driver=$build/bench/video_fetch_driver
[[ -x $driver ]] || { echo "build $driver first (make -C $build video_fetch_driver)" >&2; exit 2; }
source bench/bench_common.sh

source bench/video_side_by_side.sh

table_head
for clip in "${clips[@]}"; do
  IFS='|' read -r name file args <<<"$clip"
  make_clip "$name" "$file" "$args"
  "$driver" "$work/$file" >/dev/null  # warm the cache, check every frame comes out
  ours_cmd=("$driver" "$work/$file")
  theirs_cmd=("${ffmpeg_decode[@]/CLIP/$work/$file}")
  alternate
  table_row "$name" "$ours_row" "$theirs_row"
done
