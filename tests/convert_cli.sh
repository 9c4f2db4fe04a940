#!/usr/bin/env bash
# lumagrid-convert run as a user runs it: exit statuses, messages, files.
# Usage: convert_cli.sh PATH/TO/lumagrid-convert PATH/TO/tests/data/convert MODULE_RELDIR
#   MODULE_RELDIR: the installed converter's module folder from its own (../lib/lumagrid)
# Needs ImageMagick, the ffmpeg tool, GNU time and socat (tools/setup.sh --test installs them);
# without one it checks nothing and exits 77, which ctest reports as skipped.
set -uo pipefail
convert=$1
data=$2
reldir=${3:-../lib/lumagrid}
for tool in /usr/bin/convert /usr/bin/identify /usr/bin/time "$(command -v ffmpeg || echo ffmpeg)" \
    "$(command -v socat || echo socat)"; do
    if [[ ! -x $tool ]]; then
        echo "cannot run: $tool is not installed (tools/setup.sh --test installs it)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/support/check.sh"

"$convert" --help >"$work/help" 2>"$work/err"
rc=$?
check "--help exits 0" '[[ $rc -eq 0 ]]'
check "--help prints the usage" 'grep -q "^Usage: lumagrid-convert \[OPTIONS\] INPUT OUTPUT" "$work/help"'

"$convert" >/dev/null 2>"$work/err"
rc=$?
check "no arguments exit 2" '[[ $rc -eq 2 ]]'
check "no arguments say why, then the usage" '[[ $(head -1 "$work/err") == "lumagrid-convert: expected INPUT and OUTPUT" ]] && grep -q "^Usage:" "$work/err"'

# A picture through the platform decoder, to the editor's own PGM and TXT bytes.
"$convert" --size 8x2 "$data/levels.png" "$work/levels.pgm" >"$work/out" 2>"$work/err"
rc=$?
check "picture to PGM exits 0" '[[ $rc -eq 0 ]]'
check "written path printed" '[[ $(cat "$work/out") == "$work/levels.pgm" ]]'
check "PGM bytes as worked out" 'cmp -s "$work/levels.pgm" "$data/levels.pgm"'
"$convert" --size 8x2 --quiet "$data/levels.png" "$work/levels" --to txt
check "name without extension gets .txt" 'cmp -s "$work/levels.txt" "$data/levels.txt"'

# Several pages: numbered files, as the editor names them.
"$convert" --size 8x2 --quiet --first 2 "$data/levels.txt" "$work/t.txt" 2>"$work/err"
rc=$?
check "--first beyond the pages exits 1" '[[ $rc -eq 1 ]] && grep -q "holds 1 page" "$work/err"'
printf '00112233\n12031010\n\n33333333\n00000000\n' >"$work/two.txt"
"$convert" --size 8x2 --quiet "$work/two.txt" "$work/p.png" --scheme 3,2
check "two pages give two numbered PNG previews" '[[ -s "$work/p000000.png" && -s "$work/p000001.png" && ! -e "$work/p.png" ]]'
check "PNG preview is 32 x 8" '[[ $(head -c 24 "$work/p000000.png" | tail -c 8 | od -An -tx1 | tr -d " \n") == 0000002000000008 ]]'

# --play: the pages on a DDP matrix played by socat on 127.0.0.1, one packet of 3 x 2 dots
# (28 bytes with the header) a page; a port where nothing listens refuses the packets.
printf '012\n210\n\n000\n111\n\n333\n321\n' >"$work/three.txt"
for _ in 1 2 3 4 5; do
    port=$((40000 + RANDOM % 20000))
    socat -u "UDP4-RECV:$port,bind=127.0.0.1" "CREATE:$work/ddp.bin" 2>/dev/null &
    listener=$!
    sleep 0.2
    kill -0 $listener 2>/dev/null && break
done
"$convert" --size 3x2 --play --output "ddp:127.0.0.1:$port" --delay 100 "$work/three.txt" >"$work/out" 2>"$work/err"
rc=$?
sleep 0.2
kill $listener 2>/dev/null
wait $listener 2>/dev/null
check "--play to a DDP matrix exits 0 and prints nothing" '[[ $rc -eq 0 && ! -s "$work/out" && ! -s "$work/err" ]]'
check "every page arrived as one packet with PUSH" \
    '[[ $(stat -c %s "$work/ddp.bin") -eq 84 && $(head -c 10 "$work/ddp.bin" | od -An -tx1 | tr -d " \n") == 41010b01000000000012 ]]'
# A play for ever, each page a minute long, stops at Ctrl+C.
socat -u "UDP4-RECV:$port,bind=127.0.0.1" OPEN:/dev/null 2>/dev/null &
listener=$!
sleep 0.2
"$convert" --size 3x2 --play --output "ddp:127.0.0.1:$port" --loop 0 --delay 60000 "$work/three.txt" \
    >/dev/null 2>"$work/err" &
player=$!
sleep 0.5
kill -INT $player
wait $player
rc=$?
kill $listener 2>/dev/null
wait $listener 2>/dev/null
check "--play --loop 0 stops at SIGINT with 130 and one line" \
    '[[ $rc -eq 130 && $(cat "$work/err") == "lumagrid-convert: stopped by SIGINT; no file was written" ]]'
# --text - waiting for its input is stopped as well: no page was typed, no file written.
mkfifo "$work/silent"
exec 7<>"$work/silent"  # held open for writing, so the input never ends
"$convert" --size 32x16 --text - "$work/waiting.txt" <&7 >/dev/null 2>"$work/err" &
typist=$!
sleep 0.5
kill -INT $typist
for _ in {1..50}; do kill -0 $typist 2>/dev/null || break; sleep 0.1; done
kill -KILL $typist 2>/dev/null  # still waiting after 5 s: the check below fails
wait $typist
rc=$?
exec 7>&-
check "--text - waiting for standard input stops at SIGINT with 130, nothing written" \
    '[[ $rc -eq 130 && ! -e "$work/waiting.txt" && $(cat "$work/err") == "lumagrid-convert: stopped by SIGINT; no file was written" ]]'
"$convert" --size 3x2 --play --output ddp:127.0.0.1:9 --delay 40 "$work/three.txt" >/dev/null 2>"$work/err"
rc=$?
check "--play to a port where nothing listens exits 1 with the reason" \
    '[[ $rc -eq 1 && $(cat "$work/err") == "Live Output: 127.0.0.1:9 refused the DDP packets (nothing listens on that port)" ]]'
"$convert" --size 3x2 --play --output zedmd:/nonexistent/ttyUSB0 "$work/three.txt" >/dev/null 2>"$work/err"
rc=$?
check "--play to a missing ZeDMD port exits 1 with the reason" \
    '[[ $rc -eq 1 && $(cat "$work/err") == "Live Output: cannot open /nonexistent/ttyUSB0: No such file or directory" ]]'

# The range as one looping GIF, read by another decoder: one pixel per dot, or the preview
# whose frames are the PNG previews of the pages.
"$convert" --size 8x2 "$work/two.txt" "$work/anim.gif" >"$work/out" 2>"$work/err"
rc=$?
check "two pages give one GIF, its path printed" '[[ $rc -eq 0 && $(cat "$work/out") == "$work/anim.gif" && ! -s "$work/err" ]]'
check "the GIF holds two 8 x 2 frames of 3 and 2 hundredths, looping" \
    '[[ $(/usr/bin/identify -format "%w %h %T|" "$work/anim.gif") == "8 2 3|8 2 2|" && $(/usr/bin/identify -verbose "$work/anim.gif" | grep -c "Iterations: 0") -eq 2 ]]'
"$convert" --size 8x2 --quiet --stencil-mode --scheme 1,2 "$work/two.txt" "$work/s.png"
"$convert" --size 8x2 --quiet --stencil-mode --scheme 1,2 --to gif-preview "$work/two.txt" "$work/s"
for k in 0 1; do
    /usr/bin/convert "$work/s.gif[$k]" "rgb:$work/gif$k.rgb"
    /usr/bin/convert "$work/s00000$k.png" "rgb:$work/png$k.rgb"
done
check "each frame of the GIF preview is the PNG preview of its page" \
    'cmp -s "$work/gif0.rgb" "$work/png0.rgb" && cmp -s "$work/gif1.rgb" "$work/png1.rgb" && [[ $(stat -c %s "$work/gif0.rgb") -eq 768 ]]'

# Text with the default font the set-up installs: a marquee as one looping GIF, and the lines
# of standard input as pages.
"$convert" --text 'GAME OVER' --scroll left --valign middle "$work/marquee.gif" >"$work/out" 2>"$work/err"
rc=$?
check "a scrolling text exits 0 with its GIF's path" '[[ $rc -eq 0 && $(cat "$work/out") == "$work/marquee.gif" && ! -s "$work/err" ]]'
if [[ -x /usr/bin/identify ]]; then
    # 9 characters of 6 dots cross 128 dots in 128 + 54 - 1 pages.
    check "the marquee holds 181 frames of 128 x 32 and loops" \
        '[[ $(/usr/bin/identify -format "%wx%h\n" "$work/marquee.gif" | sort | uniq -c | tr -s " ") == " 181 128x32" &&
            $(/usr/bin/identify -verbose "$work/marquee.gif" | grep -c "Iterations: 0") -eq 181 ]]'
fi
printf 'HI\nTHERE\n' | "$convert" --quiet --size 32x12 --text - "$work/lines.txt"
check "--text - makes a page of each line of standard input" \
    '[[ $(grep -c "^$" "$work/lines.txt") -eq 1 && $(grep -c 3 "$work/lines.txt") -gt 10 ]]'

# A save that cannot be made: one line, exit 1, nothing left behind.
"$convert" --size 8x2 "$data/levels.png" "$work/none/x.pgm" >"$work/out" 2>"$work/err"
rc=$?
check "unwritable output exits 1" '[[ $rc -eq 1 ]]'
check "the Save box text on stderr" '[[ $(cat "$work/err") == "Save: Could not write $work/none/x.pgm" ]]'
check "nothing printed on stdout" '[[ ! -s "$work/out" ]]'
"$convert" --size 9x2 "$data/levels.png" "$work/wrong.pgm" 2>"$work/err"
rc=$?
check "picture of another size exits 1 with the LoadPic text" '[[ $rc -eq 1 && $(cat "$work/err") == "LoadPic: Resolution does not match the DMD, please change resolution via command line options" ]]'
check "no stray files" '[[ $(ls "$work" | grep -c "\.pgm\.") -eq 0 ]]'

# Animations: one page per GIF frame; a video's frames after the first.
"$convert" --load animation "$data/../gif/anim128x32.gif" "$work/anim.txt" >/dev/null 2>"$work/err"
rc=$?
check "GIF animation exits 0" '[[ $rc -eq 0 && ! -s "$work/err" ]]'
check "GIF animation gives its 4 frames as 4 pages of 32 rows" \
    '[[ $(grep -c "^$" "$work/anim.txt") -eq 3 && $(grep -c "^[0-3]\{128\}$" "$work/anim.txt") -eq 128 ]]'

# Frame k of an 8 x 2 video: dot (x, y) is grey level (x + 2y + k) mod 4 of the display's
# four (0, 84, 168, 255), encoded losslessly so the pages can be worked out exactly.
grey=('\x00\x00\x00' '\x54\x54\x54' '\xa8\xa8\xa8' '\xff\xff\xff')
video() {  # name, frames, width
    local k x y
    for ((k = 0; k < $2; k++)); do
        for ((y = 0; y < 2; y++)); do
            for ((x = 0; x < $3; x++)); do printf "${grey[(x + 2 * y + k) % 4]}"; done
        done
    done | ffmpeg -hide_banner -loglevel error -nostdin -y -f rawvideo -pix_fmt rgb24 \
        -s "$3x2" -r 25 -i - -c:v ffv1 -pix_fmt bgr0 "$work/$1"
}
pages() {  # the TXT of frames 1 to $1 - 1
    local k x y
    for ((k = 1; k < $1; k++)); do
        ((k > 1)) && echo
        for ((y = 0; y < 2; y++)); do
            for ((x = 0; x < 8; x++)); do printf '%d' $(((x + 2 * y + k) % 4)); done
            echo
        done
    done
}
for frames in 1 2 30; do
    video "v$frames.avi" "$frames" 8
    "$convert" --size 8x2 --quiet --load animation "$work/v$frames.avi" "$work/v$frames.txt" 2>"$work/err"
    rc=$?
    if ((frames == 1)); then expected=$'00000000\n00000000'; else expected=$(pages "$frames"); fi
    check "video of length $frames exits 0 with its pages" \
        '[[ $rc -eq 0 && ! -s "$work/err" && $(cat "$work/v$frames.txt") == "$expected" ]]'
done
video wide.avi 3 9
"$convert" --size 8x2 --load animation "$work/wide.avi" "$work/wide.txt" >"$work/out" 2>"$work/err"
rc=$?
check "video of another size exits 1 with the LoadPic text, nothing written" \
    '[[ $rc -eq 1 && $(cat "$work/err") == "LoadPic: Resolution does not match the DMD, please change resolution via command line options" && ! -e "$work/wide.txt" && ! -s "$work/out" ]]'
"$convert" --size 8x2 --load animation "$data/levels.txt" "$work/none.txt" 2>"$work/err"
rc=$?
check "no video stream exits 1 with FFmpeg's reason" \
    '[[ $rc -eq 1 && $(cat "$work/err") == "UhOh!: $data/levels.txt cannot be opened as a video: Invalid data found when processing input" ]]'

# A variable frame rate: ten frames 100 ms apart, then ten 50 ms apart, the last of its
# own 25 ms. On the beat: 4 pages each, 2 each, and 1; one page per frame otherwise.
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=8x2:rate=40 -frames:v 20 \
    -vf "settb=1/1000,setpts='if(lt(N\\,10)\\,N*100\\,1000+(N-10)*50)'" -fps_mode passthrough -c:v ffv1 "$work/vfr.mkv"
"$convert" --size 8x2 --quiet --timing source "$work/vfr.mkv" "$work/vfr.txt" 2>"$work/err"
rc=$?
check "variable-rate video on the beat: 10 x 4 + 9 x 2 + 1 pages" \
    '[[ $rc -eq 0 && ! -s "$work/err" && $(grep -c "^$" "$work/vfr.txt") -eq 58 ]]'
"$convert" --size 8x2 --quiet --timing frames "$work/vfr.mkv" "$work/vfr.txt"
check "the same video one page per frame: 19 pages" '[[ $(grep -c "^$" "$work/vfr.txt") -eq 18 ]]'

# Progress, here where stderr is no terminal: nothing unless asked for, then one line per
# update and the final state of the load and of the save.
"$convert" --size 8x2 --progress --quiet "$work/v30.avi" "$work/p.txt" 2>"$work/err"
check "--progress with --quiet prints nothing" '[[ ! -s "$work/err" ]]'
"$convert" --size 8x2 --progress "$work/v30.avi" "$work/p.txt" >/dev/null 2>"$work/err"
rc=$?
check "--progress: every line a count and a rate" \
    '[[ $rc -eq 0 ]] && ! grep -qvE "^(loading [0-9]+( / ~?[0-9]+)? frames, [0-9]+ frames/s|saving [0-9]+ / [0-9]+ pages, [0-9]+ pages/s)$" "$work/err"'
check "--progress: the load ends at 29 of 29 frames, the save at 29 of 29 pages" \
    '[[ $(grep "^loading" "$work/err" | tail -1) == "loading 29 / 29 frames, "* && $(grep "^saving" "$work/err" | tail -1) == "saving 29 / 29 pages, "* && $(tail -1 "$work/err") == saving* ]]'

# --fit: every kind of source of another size than the display, onto 8 x 2 dots.
fit() {  # mode, input, output, then further options; stderr to $work/err
    local mode=$1 in=$2 out=$3
    shift 3
    "$convert" --size 8x2 --quiet --fit "$mode" "$@" "$in" "$out" 2>"$work/err"
}
/usr/bin/convert -size 8x4 xc:black -size 8x4 xc:white +append "$work/halves.png"  # 16 x 4
fit stretch "$work/halves.png" "$work/halves.txt"
check "picture stretched: each dot averages its 2 x 2 pixels" '[[ $(cat "$work/halves.txt") == $'"'"'00003333\n00003333'"'"' ]]'
/usr/bin/convert -size 4x4 xc:white "$work/square.png"
fit contain "$work/square.png" "$work/square.txt"
check "picture contained: black bars either side" '[[ $(cat "$work/square.txt") == $'"'"'00033000\n00033000'"'"' ]]'
fit cover "$work/square.png" "$work/cover.txt"
check "picture covered: the display filled" '[[ $(cat "$work/cover.txt") == $'"'"'33333333\n33333333'"'"' ]]'
# A JPEG stored 16 x 8 (black left, white right) whose EXIF orientation 6 says to turn it a
# quarter clockwise: upright it is 8 x 16, black on top.
# A PGM file of 16 x 2 samples, dark left and bright right: refused at its size, or fitted.
{ printf 'P2\n16 2\n255\n'; for _ in 1 2; do printf '0 %.0s' {1..8}; printf '255 %.0s' {1..8}; echo; done; } >"$work/wide.pgm"
"$convert" --size 8x2 "$work/wide.pgm" "$work/pgm.txt" >"$work/out" 2>"$work/err"
rc=$?
check "PGM of another size exits 1 with the LoadPic text, nothing written" \
    '[[ $rc -eq 1 && $(cat "$work/err") == "LoadPic: Resolution does not match the DMD, please change resolution via command line options" && ! -e "$work/pgm.txt" ]]'
fit stretch "$work/wide.pgm" "$work/pgm.txt"
check "PGM stretched like a picture" '[[ $(cat "$work/pgm.txt") == $'"'"'00003333\n00003333'"'"' ]]'
/usr/bin/convert -size 8x8 xc:black -size 8x8 xc:white +append -quality 95 "$work/plain.jpg"
{ head -c 2 "$work/plain.jpg"
  printf '\xff\xe1\x00\x22Exif\x00\x00II*\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
  tail -c +3 "$work/plain.jpg"; } >"$work/turned.jpg"
"$convert" --size 4x2 --quiet --fit stretch "$work/turned.jpg" "$work/turned.txt"
check "EXIF orientation turns a photo upright before it is fitted" '[[ $(cat "$work/turned.txt") == $'"'"'0000\n3333'"'"' ]]'
"$convert" --size 16x8 --quiet "$work/turned.jpg" "$work/stored.txt"
check "with --fit none the photo is taken as stored" '[[ $(head -1 "$work/stored.txt") == 0000000033333333 ]]'
/usr/bin/convert -size 16x4 xc:black xc:white -loop 0 "$work/two.gif"
fit stretch "$work/two.gif" "$work/two.txt"
check "GIF frames composed at their own size, then fitted" \
    '[[ $(cat "$work/two.txt") == $'"'"'00000000\n00000000\n\n33333333\n33333333'"'"' ]]'
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=white:s=16x16:r=25 -frames:v 3 -c:v ffv1 "$work/white.avi"
fit contain "$work/white.avi" "$work/white.txt"
check "video frames fitted after decoding, the first still skipped" \
    '[[ $(cat "$work/white.txt") == $'"'"'00033000\n00033000\n\n00033000\n00033000'"'"' ]]'
# Web animations of 3 frames, black, grey, white: every frame is a page.
for name in anim.webp anim.apng anim.png; do
    case $name in
        *.webp) codec=(-c:v libwebp_anim -lossless 1) ;;
        *.apng) codec=(-c:v apng) ;;
        *) codec=(-c:v apng -f apng) ;;
    esac
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "color=black:s=32x8:r=10" -vf "format=rgb24,geq=r=127*N:g=127*N:b=127*N" \
        -frames:v 3 -pix_fmt rgba "${codec[@]}" "$work/$name" 2>/dev/null
    fit stretch "$work/$name" "$work/$name.txt"
    check "$name: 3 frames, none skipped" \
        '[[ ! -s "$work/err" && $(cat "$work/$name.txt") == $'"'"'00000000\n00000000\n\n22222222\n22222222\n\n33333333\n33333333'"'"' ]]'
done

# Sources too large: refused by the size in their header, before anything is decoded.
source "$(dirname "$0")/support/oversized.sh"
make_oversized "$work"
# A decode would take gigabytes; 256 MiB leaves room for a sanitized build's own overhead.
peak() {  # peak resident KiB of the converter run with "$@"
    /usr/bin/time -f %M -o "$work/peak" "$convert" "$@" >/dev/null 2>"$work/err"
    tail -n 1 "$work/peak"
}
for source in huge.gif huge.png; do
    kib=$(peak --size 8x2 "$work/$source" "$work/huge.txt")
    check "$source at --fit none: the LoadPic text, in $kib KiB" \
        '[[ $(cat "$work/err") == "LoadPic: Resolution does not match the DMD, please change resolution via command line options" && $kib -lt 262144 ]]'
    side=$([[ $source == *.gif ]] && echo 65535 || echo 20000)
    kib=$(peak --size 8x2 --fit cover "$work/$source" "$work/huge.txt")
    check "$source at --fit cover: refused with its size and the limit, in $kib KiB" \
        '[[ $(cat "$work/err") == "LoadPic: $work/$source is too large to be fitted to the display: its $side x $side pixels are more than the 33554432 a fitted source may have" && $kib -lt 262144 ]]'
done

# A converter killed (SIGKILL) in the middle of a large export: every target is its old file
# or the complete new one, never a part of one (the temporary files it was writing stay beside
# them: nothing can remove them then). Numbered PGMs (all written, then put in place one after
# another) and one TXT picture, each killed at several moments of a run as long as a complete
# one.
awk 'BEGIN { for (p = 0; p < 80; p++) { if (p) print ""; for (y = 0; y < 32; y++) { s = "";
             for (x = 0; x < 128; x++) s = s (x + y + p) % 4; print s } } }' >"$work/big.txt"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
echo old >"$work/old"
# Puts an old file in place of each of $names in folder $1 and starts the export of $target
# into it in the background ($pid).
start_export() {
    mkdir -p "$1"
    for n in $names; do echo old >"$1/$n"; done
    "$convert" --quiet "$work/big.txt" "$1/out.$target" 2>/dev/null &
    pid=$!
}
# Kills the export, then checks that each target in folder $1 is its old file or the new one;
# $2 says when it was killed.
kill_export() {
    local dir=$1 n old=0 new=0 broken=0
    kill -KILL $pid 2>/dev/null
    wait $pid 2>/dev/null
    for n in $names; do
        if cmp -s "$dir/$n" "$work/old"; then old=$((old + 1))
        elif cmp -s "$dir/$n" "$work/ref-$target/$n"; then new=$((new + 1))
        else broken=$((broken + 1)); fi
    done
    check "$target export killed $2: $old old, $new new, $broken broken" '[[ $broken -eq 0 ]]'
}
for target in pgm txt; do
    mkdir -p "$work/ref-$target"
    start=$(now_ms)
    "$convert" --quiet "$work/big.txt" "$work/ref-$target/out.$target" 2>/dev/null
    took=$(($(now_ms) - start))
    names=$(cd "$work/ref-$target" && ls)
    for tenth in 2 4 6 8; do
        start_export "$work/kill-$target-$tenth"
        sleep "$(awk -v ms=$((took * tenth / 10)) 'BEGIN { print ms / 1000 }')"
        kill_export "$work/kill-$target-$tenth" "at $tenth/10 of its $took ms"
    done
    if [[ $target == pgm ]]; then
        # Timed kills may all miss the files being put in place: one more kill, the moment
        # the first numbered file is in place.
        dir="$work/kill-pgm-first"
        start_export "$dir"
        first=$(echo "$names" | head -1)
        while kill -0 $pid 2>/dev/null && cmp -s "$dir/$first" "$work/old"; do sleep 0.002; done
        kill_export "$dir" "after its first file"
    fi
done

# A GIF of 100 ms frames keeps its speed on the beat: 4 pages a frame.
printf '00112233\n12031010\n\n33333333\n00000000\n' >"$work/two.txt"
"$convert" --size 8x2 --quiet --delay 100 "$work/two.txt" "$work/slow.gif"
"$convert" --size 8x2 --quiet --timing source "$work/slow.gif" "$work/slow.txt" 2>"$work/err"
check "a GIF of two 100 ms frames gives 8 pages on the beat" '[[ ! -s "$work/err" && $(grep -c "^$" "$work/slow.txt") -eq 7 ]]'
"$convert" --size 8x2 --quiet --timing beat "$work/slow.gif" "$work/slow.txt" 2>"$work/err"
rc=$?
check "an unknown --timing is a usage error" '[[ $rc -eq 2 && $(head -1 "$work/err") == "lumagrid-convert: bad value for --timing: \"beat\"" ]]'

# SIGINT or SIGTERM in the middle of a long export: exit 130 (143), one line, every old file
# as it was, no new and no temporary file. Each signal is sent once a temporary file shows
# that the export is writing.
awk 'BEGIN { for (p = 0; p < 400; p++) { if (p) print ""; for (y = 0; y < 32; y++) { s = "";
             for (x = 0; x < 128; x++) s = s (x + y + p) % 4; print s } } }' >"$work/long.txt"
awk 'BEGIN { for (p = 0; p < 3000; p++) { if (p) print ""; for (y = 0; y < 32; y++) print "0123012301230123012301230123012301230123012301230123012301230123012301230123012301230123012301230123012301230123012301230123" p % 4 "000" } }' >"$work/longer.txt"
for run in "INT pgm long.txt 130" "INT gif longer.txt 130" "TERM pgm long.txt 143"; do
    read -r signal target input status <<<"$run"
    dir="$work/stop-$signal-$target"
    mkdir -p "$dir"
    echo old >"$dir/out000001.pgm"
    echo old >"$dir/out.gif"
    "$convert" --quiet "$work/$input" "$dir/out.$target" >"$work/out" 2>"$work/err" &
    pid=$!
    for ((i = 0; i < 5000; i++)); do
        compgen -G "$dir/out*.$target.??????" >/dev/null && break
        sleep 0.002
    done
    kill -$signal $pid
    wait $pid
    rc=$?
    check "SIG$signal during a $target export exits $status, saying so on one line" \
        '[[ $rc -eq $status && $(cat "$work/err") == "lumagrid-convert: stopped by SIG$signal; no file was written" && ! -s "$work/out" ]]'
    check "SIG$signal during a $target export leaves the old files alone and nothing else" \
        '[[ $(LC_ALL=C ls "$dir" | tr "\n" " ") == "out.gif out000001.pgm " && $(cat "$dir/out000001.pgm" "$dir/out.gif") == $'"'"'old\nold'"'"' ]]'
done

# The media and font libraries are modules loaded when a file or a font needs one: the
# converter itself loads none of them, a job without such a file runs without the modules, and a missing or foreign
# module is one line naming its file, with exit 1 and nothing written.
check "the converter loads no media library of its own" \
    '! ldd "$convert" | grep -E "libavcodec|libavformat|libgdk_pixbuf|libwebp|libglib|libfreetype|libfontconfig"'
alone=$work/alone/bin
modules=$(realpath -m "$alone/$reldir")
mkdir -p "$alone"
cp "$convert" "$alone/"
"$alone/lumagrid-convert" --size 8x2 --quiet "$data/levels.txt" "$work/alone.pgm" 2>"$work/err"
rc=$?
check "without its modules the converter turns a TXT picture into a PGM" \
    '[[ $rc -eq 0 && ! -s "$work/err" ]] && cmp -s "$work/alone.pgm" "$data/levels.pgm"'
"$alone/lumagrid-convert" --size 8x2 --quiet "$data/levels.png" "$work/alone-png.pgm" 2>"$work/err"
rc=$?
check "a picture without the gdk-pixbuf module exits 1, naming the module" \
    '[[ $rc -eq 1 && ! -e "$work/alone-png.pgm" && $(cat "$work/err") == "LoadPic: $data/levels.png cannot be read: the gdk-pixbuf module cannot be loaded: $modules/pixbuf.so: cannot open shared object file: No such file or directory" ]]' ||
    cat "$work/err"
"$alone/lumagrid-convert" --quiet --text HI "$work/alone-text.pgm" 2>"$work/err"
rc=$?
check "text without the FreeType module exits 1, naming the module" \
    '[[ $rc -eq 1 && ! -e "$work/alone-text.pgm" && $(cat "$work/err") == "lumagrid-convert: the FreeType module cannot be loaded: $modules/freetype.so: "* ]]' ||
    cat "$work/err"
mkdir -p "$modules"
cp "$(ldd "$convert" | awk '/libz\.so/ { print $3 }')" "$modules/pixbuf.so"
"$alone/lumagrid-convert" --size 8x2 --quiet "$data/levels.png" "$work/alone-png.pgm" 2>"$work/err"
rc=$?
check "a library in the module's place is no module" \
    '[[ $rc -eq 1 && $(cat "$work/err") == *"the gdk-pixbuf module cannot be loaded: $modules/pixbuf.so is no module of lumagrid "* ]]' ||
    cat "$work/err"

finish_checks
