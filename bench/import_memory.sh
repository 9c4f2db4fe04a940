#!/usr/bin/env bash
# Peak memory of the converter importing N frames of 128 x 32 into pages, for a GIF and a
# video, against the pages alone: the same N pages loaded from a TXT picture (no decoder),
# and their nominal size, N x 33 x 128 x 32 bytes (each page and its 32-slot undo ring).
# The excess of an import over the TXT control is what the decoder holds; it should not grow
# with N. (Resident memory stays below the nominal size: the rings' slots that were never
# written are never touched.) Peak RSS is the median of RUNS runs, from /usr/bin/time.
# Usage: bench/import_memory.sh [BUILD_DIR] [RUNS] [N...]   (defaults: build, 3, 100 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
counts=("${@:-100}")
(($# > 0)) || counts=(100 1000)
converter=$build/lumagrid-convert
[[ -x $converter ]] || { echo "build $converter first" >&2; exit 2; }
source bench/bench_common.sh

# Median peak RSS in KiB of converting $@ to $work/out.txt; checks the page count $pages.
peak_kib() {
  local i all=()
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%M' -o "$work/time" "$converter" --quiet "$@" "$work/out.txt"
    all+=("$(tail -n 1 "$work/time")")
  done
  local got=$(($(grep -c '^$' "$work/out.txt") + 1))
  ((got == pages)) || { echo "$*: $got pages, not $pages" >&2; exit 1; }
  printf '%s\n' "${all[@]}" | median
}

ffmpeg_make() {  # frames, output, then output options
  local frames=$1 out=$2
  shift 2
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=128x32:rate=25 -frames:v "$frames" \
    "$@" "$work/$out"
}

printf '1 blank page (no import): %.1f MiB\n' "$(pages=1; echo "0000" >"$work/blank.txt"
  awk -v k="$(peak_kib --size 4x1 --load txt "$work/blank.txt")" 'BEGIN { print k / 1024 }')"
printf '%-22s %6s %9s | %9s %9s %9s | %9s\n' source N "file KiB" "peak MiB" "TXT MiB" "excess" "nominal"
declare -A excess
for n in "${counts[@]}"; do
  pages=$n
  ffmpeg_make "$n" "gif$n.gif"
  ffmpeg_make "$n" "noisy$n.gif" -vf noise=alls=100:allf=t+u
  ffmpeg_make $((n + 1)) "video$n.mp4" -c:v libx264 -pix_fmt yuv420p  # frame 0 is never imported
  "$converter" --quiet --load animation "$work/video$n.mp4" "$work/control$n.txt"
  control=$(peak_kib --load txt "$work/control$n.txt")
  nominal=$((n * 33 * 128 * 32))
  for source in "GIF (test pattern)|gif$n.gif" "GIF (noise)|noisy$n.gif" "H.264 MP4|video$n.mp4"; do
    IFS='|' read -r name file <<<"$source"
    peak=$(peak_kib --load animation "$work/$file")
    excess[$name,$n]=$((peak - control))
    awk -v name="$name" -v n="$n" -v f="$(stat -c %s "$work/$file")" -v p="$peak" -v c="$control" -v nom="$nominal" \
      'BEGIN { printf "%-22s %6d %9.0f | %9.1f %9.1f %9.2f | %9.1f\n", name, n, f / 1024, p / 1024, c / 1024,
               (p - c) / 1024, nom / 1048576 }'
  done
done
if ((${#counts[@]} > 1)); then
  first=${counts[0]} last=${counts[-1]}
  echo "excess over the TXT control from N = $first to N = $last (MiB):"
  for name in "GIF (test pattern)" "GIF (noise)" "H.264 MP4"; do
    awk -v name="$name" -v a="${excess[$name,$first]}" -v b="${excess[$name,$last]}" \
      'BEGIN { printf "  %-22s %+.2f\n", name, (b - a) / 1024 }'
  done
fi
