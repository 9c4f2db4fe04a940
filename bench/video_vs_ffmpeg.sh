#!/usr/bin/env bash
# Decoding every frame of a 1,000-frame 128 x 32 video: our FFmpeg video source (through
# bench/video_fetch_driver: open, then fetch positions 1 to 999 as 0x00RRGGBB) against the
# ffmpeg tool decoding the same file to raw BGR, side by side. Wall and CPU (user + system)
# times are medians of RUNS runs of each whole process, start-up included; peak memory is the
# largest resident set seen.
# Usage: bench/video_vs_ffmpeg.sh [BUILD_DIR] [RUNS]   (defaults: build, 11)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-11}
driver=$build/bench/video_fetch_driver
[[ -x $driver ]] || { echo "build $driver first (make -C $build video_fetch_driver)" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "the ffmpeg tool is not installed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time (Debian: time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, file, encoder arguments. The MP4 and AVI record their frame count; MKV and WebM do
# not, so our source decodes those twice (counting, then fetching).
clips=(
  "H.264 MP4|h264.mp4|-c:v libx264 -pix_fmt yuv420p -bf 3 -crf 20"
  "MPEG-4 AVI|divx.avi|-c:v mpeg4 -vtag DX50 -bf 2 -q:v 3"
  "H.264 MKV|h264.mkv|-c:v libx264 -pix_fmt yuv420p -bf 3 -crf 20"
  "VP9 WebM|vp9.webm|-c:v libvpx-vp9 -b:v 500k -cpu-used 8 -row-mt 0"
  "FFV1 MKV|ffv1.mkv|-c:v ffv1 -pix_fmt bgr0"
)

# Prints "wall-microseconds cpu-seconds kilobytes" for one run of the command.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -n 1 "$work/time" | awk '{ print $1 + $2, $3 }')"
}

median() { sort -g | sed -n "$(( (runs + 1) / 2 ))p"; }

# Median wall time (ms), median CPU time (ms) and peak RSS (KiB) of RUNS runs.
summary() {
  local walls=() cpus=() peak=0 w c k
  for ((i = 0; i < runs; i++)); do
    read -r w c k < <(measure "$@")
    walls+=("$w")
    cpus+=("$c")
    ((k > peak)) && peak=$k
  done
  echo "$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median) $peak"
}

echo "median of $runs runs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-11s | %9s %9s %6s | %9s %9s %6s | %9s %9s\n' clip "ours" "ffmpeg" ratio "ours" "ffmpeg" ratio "ours" "ffmpeg"
printf '%-11s | %26s | %26s | %19s\n' "" "wall ms" "CPU ms" "peak MiB"
for clip in "${clips[@]}"; do
  IFS='|' read -r name file args <<<"$clip"
  # shellcheck disable=SC2086
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=128x32:rate=25 \
    -frames:v 1000 $args "$work/$file"
  "$driver" "$work/$file" >/dev/null  # warm the cache, check every frame comes out
  read -r ow oc ok < <(summary "$driver" "$work/$file")
  read -r tw tc tk < <(summary ffmpeg -nostdin -loglevel error -i "$work/$file" -f rawvideo -pix_fmt bgr24 -y /dev/null)
  awk -v n="$name" -v ow="$ow" -v tw="$tw" -v oc="$oc" -v tc="$tc" -v ok="$ok" -v tk="$tk" 'BEGIN {
    printf "%-11s | %9.1f %9.1f %6.2f | %9.0f %9.0f %6s | %9.1f %9.1f\n", n, ow / 1000, tw / 1000, ow / tw,
      oc * 1000, tc * 1000, (tc > 0 ? sprintf("%.2f", oc / tc) : "-"), ok / 1024, tk / 1024 }'
done
