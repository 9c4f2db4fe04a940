#include "formats/lzw.h"

#include <algorithm>
#include <cstring>

namespace lg {
namespace {

constexpr RowPass PLAIN_PASSES[] = {{0, 1}};

uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes the len characters of code's string to dst, last first, following the prefixes.
inline void layString(const LzwTables& t, uint32_t code, uint32_t len, uint8_t* dst) {
    for (uint32_t k = len - 1; k > 0; --k) {
        dst[k] = t.suffix[code];
        code = t.prefix[code];
    }
    dst[0] = uint8_t(code);
}

// Copies count bytes forward; the ranges may overlap when src is before dst.
inline void copyForward(uint8_t* dst, const uint8_t* src, uint32_t count) {
    if (uint32_t(dst - src) >= count) {
        std::memcpy(dst, src, count);
    } else {
        for (uint32_t k = 0; k < count; ++k) dst[k] = src[k];
    }
}

enum class LzwMode {
    Count,   // only validate: string lengths are in the table, no string is walked
    Linear,  // whole rows kept, not interlaced: every string is a copy of earlier output
    Chain,   // any other kept area: strings are walked back through their prefixes
};

// One loop for the three modes. An entry's string is its previous code's string plus one
// character, and that previous string was the output just before the character: Linear
// keeps where it starts and copies it, Chain keeps prefix and suffix codes.
template <LzwMode Mode>
LzwResult runLzw(const LzwImage& image, uint8_t* indices, size_t stride, uint32_t keepwidth,
                 uint32_t keepheight, LzwTables& t) {
    const uint64_t total = uint64_t(image.width) * image.height;
    if (total == 0 || image.mincodesize > 11) return LzwResult::Rejected;
    if (Mode != LzwMode::Count && (keepwidth == 0 || keepheight == 0)) return LzwResult::Complete;
    // Linear output ends with the last kept row.
    const uint64_t limit = Mode == LzwMode::Linear ? uint64_t(image.width) * keepheight : total;

    const uint32_t clear = 1u << image.mincodesize;
    const uint32_t end = clear + 1;
    for (uint32_t r = 0; r < clear; ++r) {
        t.first[r] = uint8_t(r);  // indices are bytes: roots above 255 keep their low byte
        t.length[r] = 1;
    }
    uint32_t codewidth = image.mincodesize + 1;
    uint32_t nextfree = clear + 2;
    bool hasprevious = false;  // a stream may start without a clear code
    uint32_t previous = 0;
    uint32_t previousstart = 0;  // Linear: where the previous code's string was written

    const uint64_t bits = uint64_t(image.size) * 8;
    uint64_t bitpos = 0;
    uint64_t written = 0;

    const RowPass* passes = image.interlaced ? INTERLACED_PASSES : PLAIN_PASSES;
    const uint32_t lastpass = image.interlaced ? 3 : 0;
    uint32_t pass = 0, row = 0, column = 0;
    // Next row in delivery order; false once no kept row is left to come. Every pass after
    // the first starts at row 1 or later, so with one kept row the first pass ends it.
    auto nextRow = [&]() {
        row += passes[pass].step;
        while (row >= image.height && pass < lastpass) row = passes[++pass].first;
        return !(row >= keepheight && (pass == lastpass || keepheight <= 1));
    };

    for (;;) {
        if (bitpos + codewidth > bits) return LzwResult::DataEnded;
        const uint32_t code =
            (load32(image.data + (bitpos >> 3)) >> (bitpos & 7)) & ((1u << codewidth) - 1);
        bitpos += codewidth;

        if (code == clear) {
            codewidth = image.mincodesize + 1;
            nextfree = clear + 2;
            hasprevious = false;
            continue;
        }
        if (code == end) return LzwResult::EndedEarly;  // the last pixel would have ended it

        // The string to place: an entry, or (code not yet in the table) the previous string
        // followed by its own first character, which is exactly the entry added now. Later
        // codes extend that string, also when the code was beyond nextfree.
        uint32_t current = code;
        if (code >= nextfree) {
            if (!hasprevious) return LzwResult::Rejected;
            current = nextfree;
        }
        if (hasprevious) {
            if (nextfree < LZW_CODES) {
                t.length[nextfree] = uint16_t(t.length[previous] + 1);
                if constexpr (Mode == LzwMode::Linear) t.start[nextfree] = previousstart;
                if constexpr (Mode == LzwMode::Chain) {
                    t.prefix[nextfree] = uint16_t(previous);
                    t.suffix[nextfree] = t.first[current == nextfree ? previous : current];
                    t.first[nextfree] = t.first[previous];
                }
            }
            if (++nextfree == LZW_TABLE_LIMIT) return LzwResult::Rejected;
            if (nextfree >= (1u << codewidth) && codewidth < 12) ++codewidth;
        }
        previous = current;
        hasprevious = true;

        const uint32_t len = t.length[current];
        const uint32_t count = uint32_t(std::min<uint64_t>(len, limit - written));  // cut at the last pixel

        if constexpr (Mode == LzwMode::Linear) {
            uint8_t* dst = indices + written;
            if (current < clear)
                *dst = uint8_t(current);
            else
                copyForward(dst, indices + t.start[current], count);
            previousstart = uint32_t(written);
        }
        if constexpr (Mode == LzwMode::Chain) {
            if (count == len && row < keepheight && column + len <= keepwidth) {
                layString(t, current, len, indices + size_t(row) * stride + column);
                column += len;
                if (column == image.width) {
                    column = 0;
                    if (!nextRow()) return LzwResult::Complete;
                }
            } else {
                // Row by row, so a stretch that is not kept costs nothing per pixel.
                bool laid = false;
                uint32_t offset = 0;
                uint32_t remaining = count;
                while (remaining > 0) {
                    const uint32_t run = std::min(remaining, image.width - column);
                    if (row < keepheight && column < keepwidth) {
                        if (!laid) layString(t, current, len, t.stack);
                        laid = true;
                        std::memcpy(indices + size_t(row) * stride + column, t.stack + offset,
                                    std::min(run, keepwidth - column));
                    }
                    column += run;
                    offset += run;
                    remaining -= run;
                    if (column == image.width) {
                        column = 0;
                        if (!nextRow()) return LzwResult::Complete;
                    }
                }
            }
        }
        written += count;
        if (written == limit) return LzwResult::Complete;
    }
}

}  // namespace

LzwResult decodeLzw(const LzwImage& image, uint8_t* indices, size_t stride, uint32_t keepwidth,
                    uint32_t keepheight, LzwTables& tables) {
    if (!indices) return runLzw<LzwMode::Count>(image, nullptr, 0, 0, 0, tables);
    keepwidth = std::min(keepwidth, image.width);
    keepheight = std::min(keepheight, image.height);
    if (!image.interlaced && keepwidth == image.width && stride == image.width)
        return runLzw<LzwMode::Linear>(image, indices, stride, keepwidth, keepheight, tables);
    return runLzw<LzwMode::Chain>(image, indices, stride, keepwidth, keepheight, tables);
}

}  // namespace lg
