#include "import/gif.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lg {

// What readGif keeps between the read and the frames it composes.
struct GifReaderState {
    uint8_t* file = nullptr;  // the whole file
    size_t filesize = 0;
    size_t globaltable = 0;   // offset of the global colour table; 0: none (grey ramp)
    uint8_t* gathered = nullptr;  // one image's sub-block data plus 4 spare bytes
    size_t gatheredcapacity = 0;
    uint8_t* visible = nullptr;   // the on-screen part of one frame, colour indices
    size_t visiblecapacity = 0;
    LzwTables tables;
};

namespace {

constexpr uint32_t TRANSPARENT_MARKER = 0xFF000000u;
constexpr size_t SPARE_BYTES = 4;  // a 32-bit code window at the last data byte stays inside

// Rows of the image in the order its data deliver them: the four GIF interlace passes, or
// one pass of every row.
struct RowPass {
    uint32_t first;
    uint32_t step;
};
constexpr RowPass INTERLACED_PASSES[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr RowPass PLAIN_PASSES[] = {{0, 1}};

uint32_t load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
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

// The part of a frame that lies on the logical screen: always its top-left corner, since
// frames start at or after the screen's origin.
struct Clip {
    uint32_t width;
    uint32_t height;
};
Clip clipToScreen(const GifFrame& f, uint32_t screenwidth, uint32_t screenheight) {
    Clip c{0, 0};
    if (f.left < screenwidth) c.width = std::min(f.width, screenwidth - f.left);
    if (f.top < screenheight) c.height = std::min(f.height, screenheight - f.top);
    return c;
}

// A sub-block chain: size byte 1..255 and that many data bytes, repeated, closed by a size
// byte 0. A chain cut by the end of the file ends there, with the data bytes that are there.
struct Chain {
    size_t databytes;
    size_t next;    // offset after the closing size byte, or the end of the file
    bool complete;  // closed by a size byte 0
};
Chain walkChain(const uint8_t* file, size_t size, size_t pos) {
    Chain c{0, size, false};
    while (pos < size) {
        const size_t n = file[pos++];
        if (n == 0) {
            c.next = pos;
            c.complete = true;
            return c;
        }
        const size_t there = std::min(n, size - pos);
        c.databytes += there;
        pos += there;
    }
    return c;
}

bool ensureBuffer(uint8_t*& buffer, size_t& capacity, size_t needed) {
    if (needed <= capacity) return true;
    auto* grown = static_cast<uint8_t*>(std::realloc(buffer, needed));
    if (!grown) return false;
    buffer = grown;
    capacity = needed;
    return true;
}

// Copies the data bytes of the chain at pos into the gather buffer, followed by 4 zero bytes.
bool gatherChain(GifReaderState& s, size_t pos, const Chain& chain, LzwImage& image) {
    if (!ensureBuffer(s.gathered, s.gatheredcapacity, chain.databytes + SPARE_BYTES)) return false;
    size_t out = 0;
    while (out < chain.databytes) {
        const size_t n = std::min<size_t>(s.file[pos++], chain.databytes - out);
        std::memcpy(s.gathered + out, s.file + pos, n);
        out += n;
        pos += n;
    }
    std::memset(s.gathered + out, 0, SPARE_BYTES);
    image.data = s.gathered;
    image.size = out;
    return true;
}

bool appendFrame(GifAnimation& gif, const GifFrame& frame) {
    if (gif.framecount == gif.framecapacity) {
        const uint32_t capacity = gif.framecapacity ? gif.framecapacity * 2 : 16;
        auto* grown = static_cast<GifFrame*>(std::realloc(gif.frames, sizeof(GifFrame) * capacity));
        if (!grown) return false;
        gif.frames = grown;
        gif.framecapacity = capacity;
    }
    gif.frames[gif.framecount++] = frame;
    return true;
}

enum class ScreenCheck { NotGif, Refused, Accepted };

constexpr size_t HEADER_BYTES = 13;  // signature, version and logical screen descriptor

ScreenCheck readScreen(const uint8_t* bytes, size_t size, GifAnimation& gif, const GifScreen* expected) {
    if (size < HEADER_BYTES || bytes[0] != 'G' || bytes[1] != 'I') return ScreenCheck::NotGif;
    gif.screenwidth = load16(bytes + 6);
    gif.screenheight = load16(bytes + 8);
    if (expected && (gif.screenwidth != expected->width || gif.screenheight != expected->height))
        return ScreenCheck::Refused;
    return ScreenCheck::Accepted;
}

// The file, as far as it is read (multi-byte fields little-endian):
//   0   "GI" and 4 bytes not examined (GIF87a, GIF89a, ...)
//   6   logical screen: width u16, height u16, packed (0x80 global table, bits 0-2 N),
//       background index, aspect
//   13  global colour table, 3 * 2^(N+1) bytes r g b, with flag 0x80
//   then blocks, each led by one byte:
//     0x21 extension: label; 0xF9 Graphic Control Extension: block size (ignored), packed
//          (bit 0 transparent index valid, bits 2-4 disposal), delay u16 in 1/100 s,
//          transparent index, terminator; any other label: sub-blocks, skipped
//     0x2C image: left, top, width, height u16, packed (0x80 local table, 0x40 interlaced,
//          bits 0-2 M); local colour table 3 * 2^(M+1) bytes with 0x80; LZW minimum code
//          size m; sub-blocks of image data
//     0x3B trailer: the end
//     any other byte: skipped
// A block cut short by the end of the file ends the parse; an image whose data are cut
// short is still decoded from the bytes there.
void parseGif(GifAnimation& gif, GifReaderState& s, const GifScreen* expected) {
    const uint8_t* file = s.file;
    const size_t size = s.filesize;
    if (readScreen(file, size, gif, expected) != ScreenCheck::Accepted) return;

    const uint32_t screenpacked = file[10];
    const uint32_t globalbits = (screenpacked & 7) + 1;
    size_t pos = HEADER_BYTES;
    if (screenpacked & 0x80) {
        const size_t tablebytes = size_t(3) << globalbits;
        if (size - pos < tablebytes) return;
        s.globaltable = pos;
        pos += tablebytes;
    }

    struct PendingControl {
        bool present = false;
        uint32_t packed = 0;
        uint32_t delay = 0;
        uint32_t transparent = 0;
    } control;

    while (pos < size) {
        const uint8_t introducer = file[pos++];
        if (introducer == 0x3B) return;
        if (introducer == 0x21) {
            if (pos >= size) return;
            const uint8_t label = file[pos++];
            if (label == 0xF9) {
                if (size - pos < 6) return;
                control.present = true;
                control.packed = file[pos + 1];
                control.delay = load16(file + pos + 2);
                control.transparent = file[pos + 4];
                pos += 6;
            } else {
                const Chain skipped = walkChain(file, size, pos);
                if (!skipped.complete) return;
                pos = skipped.next;
            }
            continue;
        }
        if (introducer != 0x2C) continue;  // stray byte

        if (size - pos < 9) return;
        GifFrame frame;
        frame.left = load16(file + pos);
        frame.top = load16(file + pos + 2);
        frame.width = load16(file + pos + 4);
        frame.height = load16(file + pos + 6);
        const uint32_t packed = file[pos + 8];
        pos += 9;
        frame.interlaced = (packed & 0x40) != 0;
        if (packed & 0x80) {
            frame.colorbits = (packed & 7) + 1;
            const size_t tablebytes = size_t(3) << frame.colorbits;
            if (size - pos < tablebytes) return;
            frame.colortable = pos;
            pos += tablebytes;
        } else {
            frame.colorbits = globalbits;
            frame.colortable = s.globaltable;
        }
        if (control.present) {
            frame.transparentindex = (control.packed & 1) ? int32_t(control.transparent) : -1;
            frame.hasdisposal = ((control.packed >> 2) & 7) != 0;
            frame.delayms = control.delay * 10;
        }
        control = PendingControl{};  // it applies to this image only

        if (pos >= size) return;
        frame.mincodesize = file[pos++];
        frame.imagedata = pos;
        const Chain chain = walkChain(file, size, pos);
        LzwImage image{nullptr, 0, frame.mincodesize, frame.width, frame.height, frame.interlaced};
        if (!gatherChain(s, pos, chain, image)) return;
        if (decodeLzw(image, nullptr, 0, 0, 0, s.tables) != LzwResult::Rejected &&
            !appendFrame(gif, frame))
            return;
        if (!chain.complete) return;
        pos = chain.next;
    }
}

uint32_t startRead(GifAnimation& gif, uint8_t* file, size_t size, const GifScreen* expected) {
    auto* s = static_cast<GifReaderState*>(std::malloc(sizeof(GifReaderState)));
    if (!s) {
        std::free(file);
        return 0;
    }
    new (s) GifReaderState{};
    s->file = file;
    s->filesize = size;
    gif.reader = s;
    parseGif(gif, *s, expected);
    return gif.framecount;
}

}  // namespace

uint32_t readGif(const char* path, GifAnimation& gif, const GifScreen* expected) {
    releaseGif(gif);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    // The header first, so a file refused by its screen is not read any further.
    size_t capacity = 1 << 16;
    auto* file = static_cast<uint8_t*>(std::malloc(capacity));
    size_t size = file ? std::fread(file, 1, HEADER_BYTES, f) : 0;
    if (!file || readScreen(file, size, gif, expected) != ScreenCheck::Accepted) {
        std::fclose(f);
        std::free(file);
        return 0;
    }
    for (;;) {
        size += std::fread(file + size, 1, capacity - size, f);
        if (size < capacity) break;  // end of file or read error: parse what is there
        auto* grown = static_cast<uint8_t*>(std::realloc(file, capacity * 2));
        if (!grown) break;
        file = grown;
        capacity *= 2;
    }
    std::fclose(f);
    return startRead(gif, file, size, expected);
}

uint32_t readGifMemory(const uint8_t* bytes, size_t size, GifAnimation& gif, const GifScreen* expected) {
    releaseGif(gif);
    if (readScreen(bytes, size, gif, expected) != ScreenCheck::Accepted) return 0;
    auto* file = static_cast<uint8_t*>(std::malloc(size));
    if (!file) return 0;
    std::memcpy(file, bytes, size);
    return startRead(gif, file, size, expected);
}

bool composeNextFrame(GifAnimation& gif, uint32_t* canvas) {
    if (!gif.reader || gif.nextframe >= gif.framecount) return false;
    GifReaderState& s = *gif.reader;
    const GifFrame& f = gif.frames[gif.nextframe];
    const Clip clip = clipToScreen(f, gif.screenwidth, gif.screenheight);
    if (clip.width > 0 && clip.height > 0) {
        const size_t area = size_t(clip.width) * clip.height;
        // A whole interlaced frame is decoded in the order its rows arrive, which lets the
        // decoder copy strings, and its rows are then put in place: twice the room.
        const bool reorder = f.interlaced && clip.width == f.width && clip.height == f.height;
        if (!ensureBuffer(s.visible, s.visiblecapacity, reorder ? 2 * area : area)) return false;
        const Chain chain = walkChain(s.file, s.filesize, f.imagedata);
        LzwImage image{nullptr, 0, f.mincodesize, f.width, f.height, f.interlaced};
        if (!gatherChain(s, f.imagedata, chain, image)) return false;
        if (reorder) {
            uint8_t* arrived = s.visible + area;
            std::memset(arrived, 0, area);  // pixels the data never reach are index 0
            image.interlaced = false;
            decodeLzw(image, arrived, f.width, f.width, f.height, s.tables);
            for (const RowPass& p : INTERLACED_PASSES)
                for (uint32_t y = p.first; y < f.height; y += p.step, arrived += f.width)
                    std::memcpy(s.visible + size_t(y) * f.width, arrived, f.width);
        } else {
            std::memset(s.visible, 0, area);
            decodeLzw(image, s.visible, clip.width, clip.width, clip.height, s.tables);
        }

        // Every index has an entry: black past the end of a colour table, grey i without one.
        uint32_t colors[256];
        if (f.colortable) {
            const uint32_t entries = 1u << f.colorbits;
            const uint8_t* rgb = s.file + f.colortable;
            for (uint32_t i = 0; i < entries; ++i)
                colors[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
            std::fill(colors + entries, colors + 256, 0u);
        } else {
            for (uint32_t i = 0; i < 256; ++i) colors[i] = i * 0x010101u;
        }
        const bool keepsbehind = f.transparentindex >= 0 && f.hasdisposal;
        if (f.transparentindex >= 0 && !f.hasdisposal) colors[f.transparentindex] = TRANSPARENT_MARKER;

        for (uint32_t y = 0; y < clip.height; ++y) {
            const uint8_t* src = s.visible + size_t(y) * clip.width;
            uint32_t* dst = canvas + (size_t(f.top) + y) * gif.screenwidth + f.left;
            if (keepsbehind) {
                const auto transparent = uint8_t(f.transparentindex);
                for (uint32_t x = 0; x < clip.width; ++x)
                    if (src[x] != transparent) dst[x] = colors[src[x]];
            } else {
                for (uint32_t x = 0; x < clip.width; ++x) dst[x] = colors[src[x]];
            }
        }
    }
    ++gif.nextframe;
    return true;
}

void releaseGif(GifAnimation& gif) {
    if (gif.reader) {
        std::free(gif.reader->file);
        std::free(gif.reader->gathered);
        std::free(gif.reader->visible);
        std::free(gif.reader);
    }
    std::free(gif.frames);
    gif = GifAnimation{};
}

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
