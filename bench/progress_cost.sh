#!/usr/bin/env bash
# What progress reporting costs the converter on the full-HD fit benchmark's job: a 60 s
# 1920 x 1080 H.264 clip at 30 frames/s (made here by the ffmpeg tool) fitted with --fit cover
# onto 128 x 32 pages and written as one TXT picture, run with --quiet (no progress line) and
# with --progress (a line per update into a file), the two alternating. Wall and CPU (user +
# system) times are medians of RUNS runs; the ratio is with over without.
# Usage: bench/progress_cost.sh [BUILD_DIR] [RUNS] [SECONDS]   (defaults: build, 5, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
seconds=${3:-60}
converter=$build/lumagrid-convert
[[ -x $converter ]] || { echo "build $converter first" >&2; exit 2; }
source bench/bench_common.sh
source bench/video_side_by_side.sh

clip=$work/hd.mp4
make_hd_clip "$seconds"
"$converter" --quiet --fit cover "$clip" "$work/out.txt"  # warms the cache

quiet_w=() quiet_c=() shown_w=() shown_c=()
for ((i = 0; i < runs; i++)); do
  read -r w c _ < <(measure "$converter" --quiet --fit cover "$clip" "$work/out.txt")
  quiet_w+=("$w") quiet_c+=("$c")
  read -r w c _ < <(measure "$converter" --progress --fit cover "$clip" "$work/out.txt")
  shown_w+=("$w") shown_c+=("$c")
done
lines=$(wc -l <"$work/err")
qw=$(printf '%s\n' "${quiet_w[@]}" | median) qc=$(printf '%s\n' "${quiet_c[@]}" | median)
sw=$(printf '%s\n' "${shown_w[@]}" | median) sc=$(printf '%s\n' "${shown_c[@]}" | median)
echo "median of $runs runs each, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v qw="$qw" -v qc="$qc" -v sw="$sw" -v sc="$sc" -v lines="$lines" 'BEGIN {
  printf "%-28s %9s %9s\n", "", "wall s", "CPU s"
  printf "%-28s %9.2f %9.2f\n", "--quiet (no progress)", qw / 1e6, qc
  printf "%-28s %9.2f %9.2f   (%d progress lines)\n", "--progress", sw / 1e6, sc, lines
  printf "%-28s %9.3f %9.3f\n", "ratio with / without", sw / qw, sc / qc
}'
