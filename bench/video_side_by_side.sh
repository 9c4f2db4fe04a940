# What the video benchmark scripts share, sourced by them after bench/bench_common.sh: the
# test clips, the timing helpers and the side-by-side table.

# name, file, encoder arguments: 1,000 frames of 128 x 32 each. The MP4 and AVI record their
# frame count; MKV and WebM do not (our source reads those to their end, guessing the count).
clips=(
  "H.264 MP4|h264.mp4|-c:v libx264 -pix_fmt yuv420p -bf 3 -crf 20"
  "MPEG-4 AVI|divx.avi|-c:v mpeg4 -vtag DX50 -bf 2 -q:v 3"
  "H.264 MKV|h264.mkv|-c:v libx264 -pix_fmt yuv420p -bf 3 -crf 20"
  "VP9 WebM|vp9.webm|-c:v libvpx-vp9 -b:v 500k -cpu-used 8 -row-mt 0"
  "FFV1 MKV|ffv1.mkv|-c:v ffv1 -pix_fmt bgr0"
)

# Prints "wall-microseconds cpu-seconds kilobytes" for one run of the command: wall clock,
# user + system time, and the peak resident set.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -n 1 "$work/time" | awk '{ print $1 + $2, $3 }')"
}

# Median wall time (µs), median CPU time (s) and largest peak RSS (KiB) of $runs runs.
summary() {
  local walls=() cpus=() peak=0 w c k i
  for ((i = 0; i < runs; i++)); do
    read -r w c k < <(measure "$@")
    walls+=("$w")
    cpus+=("$c")
    ((k > peak)) && peak=$k
  done
  echo "$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median) $peak"
}

# Makes clip $2 with encoder arguments $3 in $work.
make_clip() {
  # shellcheck disable=SC2086
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=128x32:rate=25 \
    -frames:v 1000 $3 "$work/$2"
}

table_head() {
  echo "median of $runs runs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-18s | %9s %9s %6s | %9s %9s %6s | %9s %9s\n' clip "ours" "ffmpeg" ratio "ours" "ffmpeg" ratio "ours" "ffmpeg"
  printf '%-18s | %26s | %26s | %19s\n' "" "wall ms" "CPU ms" "peak MiB"
}

# One row: name, then "wall cpu peak" of ours and of the ffmpeg tool as summary prints them.
table_row() {
  local ow oc ok tw tc tk
  read -r ow oc ok <<<"$2"
  read -r tw tc tk <<<"$3"
  awk -v n="$1" -v ow="$ow" -v tw="$tw" -v oc="$oc" -v tc="$tc" -v ok="$ok" -v tk="$tk" 'BEGIN {
    printf "%-18s | %9.1f %9.1f %6.2f | %9.0f %9.0f %6s | %9.1f %9.1f\n", n, ow / 1000, tw / 1000, ow / tw,
      oc * 1000, tc * 1000, (tc > 0 ? sprintf("%.2f", oc / tc) : "-"), ok / 1024, tk / 1024 }'
}

# The ffmpeg tool's own decode of a file to raw BGR, the bound for ours.
ffmpeg_decode() { summary ffmpeg -nostdin -loglevel error -i "$1" -f rawvideo -pix_fmt bgr24 -y /dev/null; }
