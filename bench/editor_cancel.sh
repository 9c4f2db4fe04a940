#!/usr/bin/env bash
# How soon the editor answers again after Esc stops a long video import: under Xvfb with
# Mesa's software OpenGL, a 20 s 1920 x 1080 H.264 clip (made here by the ffmpeg tool) is
# loaded with `u` (fitted, --fit cover) TRIALS times; each time, once the title has counted
# frames for a while, Esc is pressed and the time until the title shows the status line
# again (the load has unwound and a display pass has run) is taken. Target: 0.2 s.
# Usage: bench/editor_cancel.sh [EDITOR] [TRIALS]   (defaults: build/lumagrid, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
editor=${1:-build/lumagrid}
trials=${2:-5}
[[ -x $editor ]] || { echo "no editor at $editor" >&2; exit 2; }
for tool in Xvfb xdotool ffmpeg; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=
lumagrid=
# Every step runs whatever the one before gave (a killed process's status must not end it).
cleanup() {
  if [[ -n $lumagrid ]]; then kill "$lumagrid" 2>/dev/null; wait "$lumagrid" 2>/dev/null || true; fi
  if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

clip=$work/hd.mp4
echo "making a 20 s 1920 x 1080 H.264 clip ..."
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 20 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip"

exec {displayfd}>"$work/display"
Xvfb -displayfd "$displayfd" -screen 0 1280x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# The console dialog reads each path from a pipe kept open for the whole run.
mkfifo "$work/paths"
LIBGL_ALWAYS_SOFTWARE=1 LUMAGRID_RECOVERY=off LUMAGRID_DIALOGS=console \
  "$editor" --fit cover <"$work/paths" >/dev/null 2>"$work/editor.err" &
lumagrid=$!
exec {paths}>"$work/paths"
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name 'Lumagrid' 2>/dev/null | head -1 || true)
  [[ -n $window ]] && break
  sleep 0.05
done
[[ -n $window ]] || { echo "no editor window" >&2; exit 1; }
xdotool windowmove "$window" 16 16
title() { xdotool getwindowname "$window"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

times=()
for ((t = 1; t <= trials; t++)); do
  echo "$clip" >&"$paths"
  xdotool windowfocus --sync "$window" key u
  until [[ $(title) == loading* ]]; do sleep 0.01; done
  sleep "0.$((5 + t % 5))"  # into the load, at a different moment each time
  counted=$(title)
  start=$(now_ms)
  xdotool windowfocus --sync "$window" key Escape
  while [[ $(title) == loading* ]]; do sleep 0.005; done
  end=$(now_ms)
  times+=($((end - start)))
  echo "trial $t: Esc at \"$counted\", status line again after $((end - start)) ms"
  sleep 0.5
done
runs=$trials
median() { sort -g | sed -n "$(( (runs + 1) / 2 ))p"; }
echo "Esc to a responsive window over $trials trials: median $(printf '%s\n' "${times[@]}" | median) ms," \
  "longest $(printf '%s\n' "${times[@]}" | sort -g | tail -1) ms ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
