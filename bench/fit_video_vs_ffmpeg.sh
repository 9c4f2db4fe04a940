#!/usr/bin/env bash
# A full-HD video fitted onto the display: a 60 s 1920 x 1080 H.264 clip at 30 frames/s
# (made here by the ffmpeg tool) loaded by `lumagrid-convert --fit cover` into 128 x 32 pages
# and written as one TXT picture, side by side with the ffmpeg tool doing the same job
# (`ffmpeg -i CLIP -vf scale=128:72,crop=128:32 -f rawvideo -pix_fmt gray -`). Each is run
# with its decoder on one thread and on every core (ours: LUMAGRID_THREADS=1, ffmpeg:
# -threads 1). Wall and CPU (user + system) times are medians of RUNS runs of each whole
# process, the two programs' runs alternating; peak memory is the largest resident set seen.
# The machine's load is printed with the table: on a shared machine the wall times follow it.
# Usage: bench/fit_video_vs_ffmpeg.sh [BUILD_DIR] [RUNS] [SECONDS]   (defaults: build, 3, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
seconds=${3:-60}
converter=$build/lumagrid-convert
[[ -x $converter ]] || { echo "build $converter first" >&2; exit 2; }
source bench/bench_common.sh
source bench/video_side_by_side.sh

clip=$work/hd.mp4
echo "making a ${seconds} s 1920 x 1080 H.264 clip at 30 frames/s ..."
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -t "$seconds" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip"
frames=$((seconds * 30))

ours() { "$converter" --quiet --load animation --fit cover "$clip" "$work/out.txt"; }
ours  # warms the cache; every frame but the first becomes a page
pages=$(($(grep -c '^$' "$work/out.txt") + 1))
((pages == frames - 1)) || { echo "$pages pages, not $((frames - 1))" >&2; exit 1; }

theirs=(ffmpeg -nostdin -loglevel error -i "$clip" -vf scale=128:72,crop=128:32 -f rawvideo -pix_fmt gray -y /dev/null)
# Runs alternate between the two programs, so a change in the machine's load falls on both.
# Prints "ours" and "theirs" as summary does: median wall (µs), median CPU (s), largest peak.
side_by_side() {  # threads for ours (0: every core), then the ffmpeg tool's extra options
  local threads=$1 i w c k
  shift
  local ow=() oc=() ok=0 tw=() tc=() tk=0
  for ((i = 0; i < runs; i++)); do
    read -r w c k < <(LUMAGRID_THREADS=$threads measure "$converter" --quiet --load animation --fit cover "$clip" "$work/out.txt")
    ow+=("$w") oc+=("$c")
    ((k > ok)) && ok=$k
    read -r w c k < <(measure "${theirs[0]}" "$@" "${theirs[@]:1}")
    tw+=("$w") tc+=("$c")
    ((k > tk)) && tk=$k
  done
  ours_row="$(printf '%s\n' "${ow[@]}" | median) $(printf '%s\n' "${oc[@]}" | median) $ok"
  theirs_row="$(printf '%s\n' "${tw[@]}" | median) $(printf '%s\n' "${tc[@]}" | median) $tk"
}
table_head
side_by_side 1 -threads 1
table_row "one thread" "$ours_row" "$theirs_row"
side_by_side 0
table_row "every core ($(nproc))" "$ours_row" "$theirs_row"
echo "load average afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
