# Sourced by the tests and benchmarks of sources too large to decode: make_oversized DIR
# writes DIR/huge.gif, a GIF whose logical screen is 65535 x 65535 (a 17 GB canvas) holding one
# 1 x 1 image, and DIR/huge.png, a PNG whose header claims 20000 x 20000 pixels followed by a
# little image data. Each is a few dozen bytes.
make_oversized() {
    local dir=$1
    printf 'GIF89a\xff\xff\xff\xff\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;' \
        >"$dir/huge.gif"
    # CRCs come from gzip's trailer, which holds the same CRC-32 (least significant byte first).
    bin() { printf '%b' "$(sed 's/\(..\)/\\x\1/g')"; }
    crc() { gzip -c | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n' | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'; }
    chunk() {  # type, data as hex
        printf '%08x' $((${#2} / 2)) | bin
        { printf '%s' "$1"; printf '%s' "$2" | bin; } >"$dir/chunk"
        cat "$dir/chunk"
        crc <"$dir/chunk" | bin
    }
    { printf '\x89PNG\r\n\x1a\n'
      chunk IHDR 00004e2000004e200802000000
      chunk IDAT 789c636000000001000100
      chunk IEND ""; } >"$dir/huge.png"
    rm -f "$dir/chunk"
}
