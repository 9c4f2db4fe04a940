#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, then configures and builds into build/
# (the editor and the converter; with --test also the tests and benchmarks).
# Usage: tools/setup.sh [--test] [--no-build]
#   --test      also installs what the tests, the sanitizer and fuzz runs, the benchmark
#               scripts and the package check need
#   --no-build  installs only
set -euo pipefail
cd "$(dirname "$0")/.."

test=false
build=true
for arg in "$@"; do
    case $arg in
        --test) test=true ;;
        --no-build) build=false ;;
        *) echo "usage: tools/setup.sh [--test] [--no-build]" >&2; exit 2 ;;
    esac
done

packages=(build-essential cmake pkg-config zlib1g-dev libgif-dev
          freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri
          libgtk-3-dev libgdk-pixbuf-2.0-dev
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libwebp-dev
          libfreetype-dev libfontconfig-dev fonts-terminus-otb
          librsvg2-bin
          libgtest-dev libgmock-dev libbenchmark-dev)
if $test; then
    packages+=(xvfb xauth x11-utils xdotool libx11-dev libxtst-dev
               imagemagick ffmpeg gifsicle socat clang libclang-rt-14-dev llvm time hyperfine jq
               fonts-dejavu-core fonts-spleen
               desktop-file-utils appstream man-db bash-completion lintian debootstrap)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}" >&2
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

$build || exit 0
# The programs alone need none of the test packages; the test build adds tests and benchmarks.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMAGRID_TESTS=$test -DLUMAGRID_BENCH=$test >/dev/null
cmake --build build -j"$(nproc)"
