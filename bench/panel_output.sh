#!/usr/bin/env bash
# What the live output costs the editor and what it sends. First panel_output_bench: pages a
# second to a ZeDMD on a pseudo-terminal at 128 x 32 and 256 x 64, and the bytes a page takes
# after zones and compression. Then the editor under Xvfb (Mesa's software OpenGL) playing the
# four frames of tests/data/gif/anim128x32.gif, three times: without an output, with
# --output ddp to a UDP sink (socat) and with --output zedmd to a ZeDMD on a pseudo-terminal;
# for each, its CPU share left alone, during playback and while a disc is dragged, and the
# pace of its pages (bench/editor_pace_driver).
# Usage: bench/panel_output.sh [BUILD_DIR] [SECONDS]   (defaults: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-10}
editor=$build/lumagrid
for tool in "$editor" "$build/bench/editor_pace_driver" "$build/bench/zedmd_fake_driver" "$build/bench/panel_output_bench"; do
    [[ -x $tool ]] || { echo "build $tool first" >&2; exit 2; }
done
for tool in Xvfb socat; do command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 2; }; done

echo "== pages a second to a ZeDMD on a pseudo-terminal"
"$build/bench/panel_output_bench" --benchmark_min_time=1 2>/dev/null |
    awk '/^zedmdPages/ {
        split($1, name, "/"); sub("width:", "", name[2]); sub("content:", "", name[3]); sub("packet:", "", name[4]);
        kinds[0] = "sparkle"; kinds[1] = "marquee"; kinds[2] = "fullpage";
        line = sprintf("%4dx%-3d %-8s packet %4d:", name[2], name[2] / 4, kinds[name[3]], name[4]);
        for (i = 1; i <= NF; ++i) if ($i ~ /=/) { split($i, kv, "="); value[kv[1]] = kv[2] }
        sub("/s$", "", value["items_per_second"])
        printf "%s %9s pages/s  %7s bytes/page  %7s on the wire  %6s pages/s at 921600 baud\n", line,
               value["items_per_second"], value["bytes_per_page"], value["wire_per_page"], value["baud_pages_per_s"] }'

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

exec {displayfd}>"$work/display"
Xvfb -displayfd "$displayfd" -screen 0 1280x1600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# A UDP sink for DDP and a ZeDMD on a pseudo-terminal, kept running for the editor runs.
for _ in 1 2 3 4 5; do
    port=$((40000 + RANDOM % 20000))
    socat -u "UDP4-RECV:$port,bind=127.0.0.1" OPEN:/dev/null 2>/dev/null &
    sink=$!
    sleep 0.2
    kill -0 $sink 2>/dev/null && break
done
pids+=($sink)
mkfifo "$work/zedmd.in"
"$build/bench/zedmd_fake_driver" <"$work/zedmd.in" >"$work/zedmd.out" &
pids+=($!)
exec {zedmdin}>"$work/zedmd.in"
for _ in $(seq 50); do [[ -s $work/zedmd.out ]] && break; sleep 0.1; done
pty=$(head -n1 "$work/zedmd.out")

run() {  # label, then the editor's extra options
    local label=$1
    shift
    LIBGL_ALWAYS_SOFTWARE=1 LUMAGRID_RECOVERY=off LUMAGRID_DIALOGS=console \
        "$editor" --open tests/data/gif/anim128x32.gif "$@" </dev/null >/dev/null 2>"$work/editor.err" &
    local pid=$!
    "$build/bench/editor_pace_driver" "$pid" "$seconds" >"$work/figures"
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    printf "%-14s idle %5s%%  playback %5s%% CPU, a page every %s ms;  disc drag %5s%% CPU\n" "$label" \
        "$(awk '$1 == "idle_cpu_percent" { print $2 }' "$work/figures")" \
        "$(awk '$1 == "playback_cpu_percent" { print $2 }' "$work/figures")" \
        "$(awk '$1 == "playback_mean_ms" { print $2 }' "$work/figures")" \
        "$(awk '$1 == "drag_cpu_percent" { print $2 }' "$work/figures")"
}

echo "== the editor playing 4 pages, $seconds s each ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
run "no output"
run "--output ddp" --output "ddp:127.0.0.1:$port"
run "--output zedmd" --output "zedmd:$pty"
exec {zedmdin}>&-
sleep 0.5
echo "the ZeDMD rendered $(awk '$1 == "frames" { print $2 }' "$work/zedmd.out") frames"
