#!/usr/bin/env bash
# The editor left alone and playing back, under Xvfb with Mesa's software OpenGL: its CPU
# share (user + system, all threads, from /proc) over SECONDS with nothing happening, then
# the pace of its pages during playback of four pages (server timestamps of the titles it
# sets; the target is 25 ms apart). Any build of the editor can be measured.
# Usage: bench/editor_idle.sh [EDITOR] [BUILD_DIR] [SECONDS]   (defaults: build/lumagrid, build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
editor=${1:-build/lumagrid}
build=${2:-build}
seconds=${3:-10}
driver=$build/bench/editor_pace_driver
[[ -x $editor ]] || { echo "no editor at $editor" >&2; exit 2; }
[[ -x $driver ]] || { echo "build $driver first (make -C $build editor_pace_driver)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb (Debian: xvfb) is not installed" >&2; exit 2; }

work=$(mktemp -d)
xvfb=
lumagrid=
cleanup() {
    [[ -n $lumagrid ]] && kill "$lumagrid" 2>/dev/null && wait "$lumagrid" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts connections.
exec {displayfd}>"$work/display"
Xvfb -displayfd "$displayfd" -screen 0 1280x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

LIBGL_ALWAYS_SOFTWARE=1 LUMAGRID_RECOVERY=off LUMAGRID_DIALOGS=console \
    "$editor" </dev/null >/dev/null 2>"$work/editor.err" &
lumagrid=$!

echo "editor: $editor ($seconds s each, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
"$driver" "$lumagrid" "$seconds"
