# What the benchmark scripts share, sourced by them after they set $runs: the tools they
# need, a scratch folder $work removed at the end, the median of $runs numbers, the timing
# helpers and the side-by-side table.
command -v ffmpeg >/dev/null || { echo "the ffmpeg tool is not installed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time (Debian: time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The middle of the numbers on stdin, one per line.
median() { sort -g | sed -n "$(( (runs + 1) / 2 ))p"; }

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

# Runs the commands in the arrays ours_cmd and theirs_cmd $runs times each, alternating, so
# that a change in the machine's load falls on both; sets ours_row and theirs_row as summary
# prints them.
alternate() {
  local i w c k ow=() oc=() ok=0 tw=() tc=() tk=0
  for ((i = 0; i < runs; i++)); do
    read -r w c k < <(measure "${ours_cmd[@]}")
    ow+=("$w") oc+=("$c")
    ((k > ok)) && ok=$k
    read -r w c k < <(measure "${theirs_cmd[@]}")
    tw+=("$w") tc+=("$c")
    ((k > tk)) && tk=$k
  done
  ours_row="$(printf '%s\n' "${ow[@]}" | median) $(printf '%s\n' "${oc[@]}" | median) $ok"
  theirs_row="$(printf '%s\n' "${tw[@]}" | median) $(printf '%s\n' "${tc[@]}" | median) $tk"
}

# The table's head; $1 names the peer (default ffmpeg), $2 the first column (default clip).
table_head() {
  local peer=${1:-ffmpeg}
  echo "median of $runs runs; load average $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
  printf '%-18s | %9s %9s %6s | %9s %9s %6s | %9s %9s\n' "${2:-clip}" "ours" "$peer" ratio "ours" "$peer" ratio "ours" "$peer"
  printf '%-18s | %26s | %26s | %19s\n' "" "wall ms" "CPU ms" "peak MiB"
}

# One row: name, then "wall cpu peak" of ours and of the peer as summary prints them.
table_row() {
  local ow oc ok tw tc tk
  read -r ow oc ok <<<"$2"
  read -r tw tc tk <<<"$3"
  awk -v n="$1" -v ow="$ow" -v tw="$tw" -v oc="$oc" -v tc="$tc" -v ok="$ok" -v tk="$tk" 'BEGIN {
    printf "%-18s | %9.1f %9.1f %6.2f | %9.0f %9.0f %6s | %9.1f %9.1f\n", n, ow / 1000, tw / 1000, ow / tw,
      oc * 1000, tc * 1000, (tc > 0 ? sprintf("%.2f", oc / tc) : "-"), ok / 1024, tk / 1024 }'
}

# Makes $work/hd.mp4: $1 seconds of 1920 x 1080 H.264 at 30 frames/s, from ffmpeg's test
# pattern, as the full-HD benchmarks use it.
make_hd_clip() {
  echo "making a $1 s 1920 x 1080 H.264 clip at 30 frames/s ..."
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -t "$1" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$work/hd.mp4"
}
