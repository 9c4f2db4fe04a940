#!/usr/bin/env bash
# The converter's start-up: `lumagrid-convert --version` and a job of one TXT page to a PGM
# file, side by side with a plain C program that prints one line (bench/startup_peer_driver),
# by hyperfine (no shell between, warm-up runs first). The job runs twice: with its files on
# a tmpfs (/dev/shm), where syncing the written file costs nothing, which leaves the start-up
# and the work; and on the disk of the build folder, where the file is synced before it is
# renamed into place as every save is. A media file (picture, video, WebP) would load the
# module of its library on top: see bench/gif_import_vs_giflib.sh and
# bench/convert_video_vs_ffmpeg.sh for whole imports.
# Times are hyperfine's medians of RUNS runs (wall) and its mean user + system time (CPU).
# Usage: bench/startup_vs_c.sh [BUILD_DIR] [RUNS]   (defaults: build, 200)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-200}
converter=$build/lumagrid-convert
peer=$build/bench/startup_peer_driver
[[ -x $converter ]] || { echo "build $converter first" >&2; exit 2; }
[[ -x $peer ]] || { echo "build $peer first (make -C $build startup_peer_driver)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 2; }
command -v jq >/dev/null || { echo "jq is not installed" >&2; exit 2; }

disk=$(mktemp -d "$build/startup.XXXXXX")
shm=$(mktemp -d /dev/shm/lumagrid-startup.XXXXXX)
trap 'rm -rf "$disk" "$shm"' EXIT
for dir in "$disk" "$shm"; do
  awk 'BEGIN { for (y = 0; y < 32; y++) { s = ""; for (x = 0; x < 128; x++) s = s (x + y) % 4; print s } }' >"$dir/page.txt"
done

# Prints "median-wall-ms cpu-ms" of the command (hyperfine's JSON: seconds).
timed() {
  hyperfine -N --style none --warmup 10 --runs "$runs" --export-json "$disk/t.json" "$1" >/dev/null 2>&1
  jq -r '.results[0] | "\(.median * 1000) \((.user + .system) * 1000)"' "$disk/t.json"
}

row() {  # name, command
  local ours peer_times
  ours=$(timed "$2")
  peer_times=$(timed "$peer")
  awk -v n="$1" -v o="$ours" -v p="$peer_times" 'BEGIN {
    split(o, a, " "); split(p, b, " ");
    printf "%-28s | %7.2f %7.2f %6.2f | %7.2f %7.2f %6.2f\n", n, a[1], b[1], a[1] / b[1], a[2], b[2], a[2] / b[2] }'
}

echo "median of $runs runs (wall), mean CPU; load average $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
printf '%-28s | %7s %7s %6s | %7s %7s %6s\n' job ours "plain C" ratio ours "plain C" ratio
printf '%-28s | %22s | %22s\n' "" "wall ms" "CPU ms"
row "--version" "$converter --version"
row "1 TXT page to PGM, tmpfs" "$converter --quiet $shm/page.txt $shm/page.pgm"
row "1 TXT page to PGM, disk" "$converter --quiet $disk/page.txt $disk/page.pgm"
echo "load average afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
