#!/usr/bin/env bash
# Peak memory of the converter fitting large sources onto 128 x 32 dots, against the 512 MiB
# an import may take: a JPEG above the pixel limit (decoded at a reduced size), a PNG just
# under it (decoded whole), a 4K video, an 8K video and a Matroska video at the limit itself
# (8192 x 4096, no frame count), and files whose headers claim far more than the limit
# (refused before decoding: a PNG of 20000 x 20000 and a GIF of 65535 x 65535, a few bytes
# each). The videos refer back to 4 frames and are decoded with LUMAGRID_THREADS=16, as on a
# machine of 16 cores: the decoder's threads are capped by frame size, so the bound holds
# whatever the cores. Peak RSS is the median of RUNS runs, from /usr/bin/time; the sources are
# made here by the ffmpeg tool.
# Usage: bench/fit_memory.sh [BUILD_DIR] [RUNS]   (defaults: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
converter=$build/lumagrid-convert
[[ -x $converter ]] || { echo "build $converter first" >&2; exit 2; }
source bench/bench_common.sh

make() {  # output, size, frames, then encoder options
  local out=$1 size=$2 frames=$3
  shift 3
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$frames" \
    "$@" "$work/$out"
}
make big.jpg 8192x6144 1 -q:v 5            # 50 Mpx: above the limit, decoded at half size
make under.png 8000x4000 1                 # 32 Mpx: just under the limit, decoded whole
make uhd.mp4 3840x2160 31 -c:v libx264 -preset veryfast -pix_fmt yuv420p
make 8k.mp4 7680x4320 8 -c:v libx264 -preset ultrafast -x264-params ref=4:bframes=3 -pix_fmt yuv420p
make limit.mkv 8192x4096 8 -c:v libx264 -preset ultrafast -x264-params ref=4:bframes=3 -pix_fmt yuv420p
export LUMAGRID_THREADS=16
source tests/support/oversized.sh
make_oversized "$work"

# Median peak RSS in KiB and the exit status of converting $@.
peak() {
  local i all=() status=0
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%M' -o "$work/time" "$converter" --quiet "$@" "$work/out.txt" 2>"$work/err" || status=$?
    all+=("$(tail -n 1 "$work/time")")
  done
  echo "$(printf '%s\n' "${all[@]}" | median) $status"
}

echo "median of $runs runs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-36s %-7s %10s %7s  %s\n' source fit "file KiB" "peak MiB" "result"
for row in "JPEG 8192 x 6144|big.jpg" "PNG 8000 x 4000|under.png" "H.264 3840 x 2160, 30 frames|uhd.mp4" \
  "H.264 7680 x 4320, 7 frames|8k.mp4" "H.264 MKV 8192 x 4096, 7 frames|limit.mkv" \
  "PNG header of 20000 x 20000|huge.png" "GIF screen of 65535 x 65535|huge.gif"; do
  IFS='|' read -r name file <<<"$row"
  for mode in none cover; do
    read -r kib status < <(peak --fit "$mode" "$work/$file")
    result=$([[ $status -eq 0 ]] && echo loaded || sed "s|$work/||; s/please change resolution via command line options/.../" "$work/err")
    awk -v n="$name" -v m="$mode" -v f="$(stat -c %s "$work/$file")" -v k="$kib" -v r="$result" \
      'BEGIN { printf "%-36s %-7s %10.0f %7.1f  %s\n", n, m, f / 1024, k / 1024, r }'
  done
done
