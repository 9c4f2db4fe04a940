#!/usr/bin/env bash
# The editor left alone, playing back and following a drag, under Xvfb with Mesa's software
# OpenGL, on the default display (128 x 32, 4 levels) and on a large one (256 x 64, 16
# levels): its CPU share (user + system, all threads, from /proc) over SECONDS with nothing
# happening (the target is at most 5 % of a core on both), the pace of its pages during
# playback of four pages (server timestamps of the titles it sets; the target is 25 ms
# apart), and a disc dragged across the display by a 125 Hz pointer (how many of the
# positions it shows and how long after the pointer got there). Any build of the editor
# can be measured.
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
    # A killed process's wait fails: that must not end the clean-up before Xvfb is gone.
    if [[ -n $lumagrid ]]; then kill "$lumagrid" 2>/dev/null; wait "$lumagrid" 2>/dev/null || true; fi
    if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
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

echo "editor: $editor ($seconds s each, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
for display in "" "256 64 16 20 2"; do
    # shellcheck disable=SC2086 # the display's settings are separate arguments
    LIBGL_ALWAYS_SOFTWARE=1 LUMAGRID_RECOVERY=off LUMAGRID_DIALOGS=console \
        "$editor" $display </dev/null >/dev/null 2>"$work/editor.err" &
    lumagrid=$!
    echo "display: ${display:-128 32 4 20 2 (the defaults)}"
    "$driver" "$lumagrid" "$seconds"
    kill "$lumagrid" 2>/dev/null
    wait "$lumagrid" 2>/dev/null || true
    lumagrid=
done
