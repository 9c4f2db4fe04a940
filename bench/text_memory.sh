#!/usr/bin/env bash
# Peak memory and time of the converter typing a scroll of N pages (Terminus 12 crossing
# 128 x 32 dots one dot a page) into one GIF animation, one TXT picture and N numbered PGM
# files (PGM for the first N only: every file is synced, which takes minutes for tens of
# thousands), against one page of text. The pages are made as the save writes them, so the peak
# should not grow with N; held in the store they would take N x 33 x 4 KiB (each page and its
# undo ring), shown as "held". Peak RSS is the median of RUNS runs, from /usr/bin/time.
# Usage: bench/text_memory.sh [BUILD_DIR] [RUNS] [N...]   (defaults: build, 3, 2000 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
counts=("$@")
(($# > 0)) || counts=(2000 20000)
converter=$build/lumagrid-convert
[[ -x $converter ]] || { echo "build $converter first" >&2; exit 2; }
source bench/bench_common.sh

# "peak-KiB seconds" (medians) of converting with $@.
measure() {
  local i peaks=() secs=()
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%M %e' -o "$work/time" "$converter" --quiet "$@"
    read -r peak sec < <(tail -n 1 "$work/time")
    peaks+=("$peak")
    secs+=("$sec")
  done
  echo "$(printf '%s\n' "${peaks[@]}" | median) $(printf '%s\n' "${secs[@]}" | median)"
}

# A line whose 6-dot characters cross 128 dots in about n pages.
line_for() { awk -v c=$((($1 - 127 + 5) / 6)) 'BEGIN { while (length(s) < c) s = s "GAME OVER "; print substr(s, 1, c) }'; }

read -r base base_s < <(measure --text HELLO "$work/one.gif")
printf 'one page of text to GIF: %.1f MiB, %s s\n' "$(awk -v k="$base" 'BEGIN { print k / 1024 }')" "$base_s"
printf '%-5s %7s | %9s %7s | %9s\n' to N "peak MiB" seconds "held MiB"
for n in "${counts[@]}"; do
  text=$(line_for "$n")
  formats=(gif txt)
  [[ $n != "${counts[0]}" ]] || formats+=(pgm)
  for to in "${formats[@]}"; do
    mkdir -p "$work/$to$n"
    read -r peak secs < <(measure --text "$text" --scroll left --to "$to" "$work/$to$n/out")
    awk -v to="$to" -v n="$n" -v p="$peak" -v s="$secs" \
      'BEGIN { printf "%-5s %7d | %9.1f %7.2f | %9.1f\n", to, n, p / 1024, s, n * 33 * 4096 / 1048576 }'
    rm -rf "${work:?}/$to$n"
  done
done
