#!/usr/bin/env bash
# Makes the Debian package from a build folder (cpack), checks it with lintian, then
# installs it with apt-get into a fresh Debian 12 made by debootstrap, which holds none of
# the build packages, and runs both programs from /usr/bin there: lumagrid-convert --help,
# a conversion compared byte for byte and conversions through each of its media modules,
# lumagrid --help without a display, and the editor under an Xvfb of the fresh system until
# Esc ends it with status 0.
# Needs root (debootstrap, chroot, mounts) and Debian's mirror.
# Usage: tools/test-package.sh [BUILD_DIR]   (default build/, as tools/test.sh leaves it)
#   LUMAGRID_MIRROR  the Debian mirror (default http://deb.debian.org/debian)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mirror=${LUMAGRID_MIRROR:-http://deb.debian.org/debian}
tools/setup.sh --test --no-build

cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/lumagrid_*.deb
(cd "$build" && cpack -G DEB)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/lumagrid_${version}_amd64.deb
[[ -f $deb ]] || { echo "no $deb" >&2; exit 1; }
dpkg-deb --field "$deb" Package Version Section Depends

# lintian: warnings are shown, an error fails.
lintian --fail-on error --display-level '>=warning' "$deb"
echo "lintian: no error"

root=$(mktemp -d /var/tmp/lumagrid-deb.XXXXXX)
chmod 755 "$root"  # apt's own user reads its lists and archives in there
log=$(mktemp)
# Every process still running inside the fresh system (its root is $root).
processes_in_root() {
    local p
    for p in /proc/[0-9]*; do
        [[ $(readlink "$p/root" 2>/dev/null) == "$root" ]] && echo "${p#/proc/}"
    done
    return 0
}
cleanup() {
    if [[ -n ${xvfb:-} ]]; then kill "$xvfb" 2>/dev/null || true; fi
    local left
    left=$(processes_in_root)
    if [[ -n $left ]]; then kill -KILL $left 2>/dev/null || true; fi
    for m in dev/pts proc; do
        if mountpoint -q "$root/$m"; then umount "$root/$m"; fi
    done
    rm -rf --one-file-system "$root" "$log"
}
trap cleanup EXIT
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}

started=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1 || { tail -n 30 "$log"; exit 1; }
echo "debootstrap: $((SECONDS - started)) s"
security=${mirror%/debian}/debian-security
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
# No service starts inside the chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
mount --bind /dev/pts "$root/dev/pts"
cp "$deb" "$root/tmp/"
cp tests/data/convert/levels.png tests/data/convert/levels.pgm tests/data/pictures/page.png "$root/tmp/"
# Two-frame animations for the converter's libwebp and FFmpeg modules, made here.
for file in two.webp two.apng; do
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=8x2:rate=10 -frames:v 2 \
        $([[ $file == *.webp ]] && echo "-c:v libwebp_anim -loop 0" || echo "-f apng") "$root/tmp/$file"
done

started=$SECONDS
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >/dev/null
echo "apt-get install of the package: $((SECONDS - started)) s"

source tests/support/check.sh
check "no build package in the fresh system" \
    '! in_root dpkg-query -W -f="\${Package} \${Status}\n" | grep -E "^(\S+-dev|gcc|g\+\+|cmake|pkg-config) .* installed$"'
check "both programs are in /usr/bin" '[[ -x $root/usr/bin/lumagrid && -x $root/usr/bin/lumagrid-convert ]]'
check "the converter's media modules are in /usr/lib/lumagrid" \
    '[[ -f $root/usr/lib/lumagrid/pixbuf.so && -f $root/usr/lib/lumagrid/ffmpeg.so && -f $root/usr/lib/lumagrid/webp.so &&
       -f $root/usr/lib/lumagrid/freetype.so ]]'
check "every library of both programs and of the modules is found" \
    '! in_root ldd /usr/bin/lumagrid /usr/bin/lumagrid-convert /usr/lib/lumagrid/*.so | grep "not found"'
check "lumagrid-convert --help" 'in_root lumagrid-convert --help | grep -q "^Usage: lumagrid-convert"'
check "lumagrid-convert turns a PNG into the PGM bytes the tests expect (through its gdk-pixbuf module)" \
    'in_root lumagrid-convert --quiet --size 8x2 /tmp/levels.png /tmp/out.pgm && cmp "$root/tmp/out.pgm" "$root/tmp/levels.pgm"'
check "lumagrid-convert reads a WebP file through its libwebp module" \
    'in_root lumagrid-convert --quiet --size 8x2 /tmp/two.webp /tmp/webp.txt && [[ -s $root/tmp/webp.txt ]]'
check "lumagrid-convert reads an APNG file through its FFmpeg module" \
    'in_root lumagrid-convert --quiet --size 8x2 /tmp/two.apng /tmp/apng.txt && [[ -s $root/tmp/apng.txt ]]'
check "lumagrid-convert types text with the default font the package depends on (through its FreeType module)" \
    'in_root lumagrid-convert --quiet --text HELLO /tmp/hello.gif && [[ $(head -c 6 "$root/tmp/hello.gif") == GIF89a ]]'
check "lumagrid --help without a display" 'in_root lumagrid --help | grep -q "^Usage: lumagrid"'
check "lumagrid --version" '[[ $(in_root lumagrid --version) == "lumagrid $version" ]]'
check "the desktop entry, the MIME type and the manual pages are installed" \
    '[[ -f $root/usr/share/applications/io.github.lumagrid.lumagrid.desktop &&
        -f $root/usr/share/mime/packages/lumagrid.xml && -f $root/usr/share/man/man1/lumagrid.1.gz ]]'

# The editor: its own Xvfb in the fresh system, the test tools installed only now. Started
# with exec, so that $! is the server itself (chroot and env exec in turn), not a subshell.
in_root apt-get install -y -qq --no-install-recommends xvfb xdotool >/dev/null
(exec chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$root/tmp/display" 2>"$root/tmp/xvfb.log") &
xvfb=$!
for _ in $(seq 100); do [[ -s $root/tmp/display ]] && break; sleep 0.1; done
display=:$(cat "$root/tmp/display")
x() { chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 "$@"; }
(exec chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 \
    lumagrid --open=/tmp/page.png >"$root/tmp/editor.out" 2>"$root/tmp/editor.err") &
editor=$!
window=$(x timeout 60 xdotool search --sync --onlyvisible --name '^=Lumagrid=' | head -n 1)
check "the editor opens its window of 513 x 129 pixels" \
    '[[ -n $window ]] && x xdotool getwindowgeometry "$window" | grep -q "Geometry: 513x129"'
check "the editor printed its settings" 'grep -q "^defaulting to 128x32 with 4 colors" "$root/tmp/editor.out"'
if [[ -n $window ]]; then
    x xdotool windowfocus --sync "$window"
    x xdotool key Escape
fi
status=0
timeout 30 tail --pid="$editor" -f /dev/null || kill "$editor"
wait "$editor" || status=$?
check "Esc ends the editor with status 0" '[[ $status -eq 0 ]]'
check "the editor said nothing on stderr" '[[ ! -s $root/tmp/editor.err ]]' || cat "$root/tmp/editor.err"

kill "$xvfb"
timeout 10 tail --pid="$xvfb" -f /dev/null || true
xvfb=
check "no process is left running in the fresh system" '[[ -z $(processes_in_root) ]]' || ps -o pid,args -p "$(processes_in_root | paste -sd,)"

finish_checks
