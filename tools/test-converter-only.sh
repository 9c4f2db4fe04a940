#!/usr/bin/env bash
# Builds and tests the converter alone (-DLUMAGRID_EDITOR=OFF) as on a machine without the
# desktop's development packages: inside a private mount namespace, the headers and pkg-config
# files of GTK, OpenGL, GLU and GLUT are hidden, and a configure with the editor is shown to fail
# there. Then checks that the converter and its media modules link no GTK, GL or GLUT library.
# Usage: tools/test-converter-only.sh   (as root; builds into build-converter/)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --inside ]]; then
    tools/setup.sh --test --no-build
    exec unshare --mount --propagation private "$0" --inside
fi

desktop=(libgtk-3-dev freeglut3-dev libgl-dev libglu1-mesa-dev libglx-dev libegl-dev)
empty=$(mktemp -d)
hidden=0
for pkg in "${desktop[@]}"; do
    dpkg-query -W "$pkg" >/dev/null 2>&1 || continue
    while IFS= read -r path; do
        if [[ $path == /usr/include/* && -d $path && $(dirname "$path") == /usr/include ]]; then
            mount --bind "$empty" "$path"
            hidden=$((hidden + 1))
        elif [[ $path == *.pc && -f $path ]]; then
            mount --bind /dev/null "$path"
            hidden=$((hidden + 1))
        fi
    done < <(dpkg -L "$pkg")
done
echo "hidden: $hidden header folders and pkg-config files of ${desktop[*]}"

if cmake -S . -B "$empty/editor" -DLUMAGRID_EDITOR=ON -DLUMAGRID_TESTS=OFF -DLUMAGRID_BENCH=OFF >/dev/null 2>&1; then
    echo "the editor still configures: the desktop packages are not hidden" >&2
    exit 1
fi

cmake -S . -B build-converter -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMAGRID_EDITOR=OFF -DLUMAGRID_TESTS=ON \
      -DLUMAGRID_BENCH=OFF >/dev/null
cmake --build build-converter -j"$(nproc)"
tools/run-ctest.sh build-converter

for binary in build-converter/lumagrid-convert build-converter/modules/*.so; do
    if ldd "$binary" | grep -E 'libgtk|libgdk-3|libGL|libglut|libGLU|libEGL'; then
        echo "$binary links a desktop library (above)" >&2
        exit 1
    fi
done
echo "lumagrid-convert and its modules link no GTK, GL or GLUT library"
