#!/usr/bin/env bash
# lumagrid-convert run as a user runs it: exit statuses, messages, files.
# Usage: convert_cli.sh PATH/TO/lumagrid-convert PATH/TO/tests/data/convert
set -uo pipefail
convert=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # description, then a condition to evaluate
    local what=$1
    shift
    if eval "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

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

# The range as one looping GIF, read by another decoder: one pixel per dot, or the preview
# whose frames are the PNG previews of the pages.
"$convert" --size 8x2 "$work/two.txt" "$work/anim.gif" >"$work/out" 2>"$work/err"
rc=$?
check "two pages give one GIF, its path printed" '[[ $rc -eq 0 && $(cat "$work/out") == "$work/anim.gif" && ! -s "$work/err" ]]'
if [[ -x /usr/bin/identify ]]; then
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
else
    echo "skip the GIF decoding cases: ImageMagick is not installed"
fi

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

if command -v ffmpeg >/dev/null; then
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
else
    echo "skip the video cases: the ffmpeg tool is not installed"
fi

[[ $failures -eq 0 ]] || { echo "$failures failed"; exit 1; }
