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
make_hd_clip "$seconds"
frames=$((seconds * 30))

ours() { "$converter" --quiet --load animation --fit cover "$clip" "$work/out.txt"; }
ours  # warms the cache; every frame but the first becomes a page
pages=$(($(grep -c '^$' "$work/out.txt") + 1))
((pages == frames - 1)) || { echo "$pages pages, not $((frames - 1))" >&2; exit 1; }

theirs=(ffmpeg -nostdin -loglevel error -i "$clip" -vf scale=128:72,crop=128:32 -f rawvideo -pix_fmt gray -y /dev/null)
# The two programs with their decoders on one thread, then on every core; their runs
# alternate, so a change in the machine's load falls on both.
table_head
ours_cmd=(env LUMAGRID_THREADS=1 "$converter" --quiet --load animation --fit cover "$clip" "$work/out.txt")
theirs_cmd=("${theirs[0]}" -threads 1 "${theirs[@]:1}")
alternate
table_row "one thread" "$ours_row" "$theirs_row"
ours_cmd=(env LUMAGRID_THREADS=0 "$converter" --quiet --load animation --fit cover "$clip" "$work/out.txt")
theirs_cmd=("${theirs[@]}")
alternate
table_row "every core ($(nproc))" "$ours_row" "$theirs_row"
echo "load average afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
