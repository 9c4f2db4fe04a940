// GIF files byte by byte, for tests and benchmarks of the GIF reader: well-formed ones and
// ones broken on purpose (any code stream, a chain left open, a table cut short).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lgtest {

using GifBytes = std::vector<uint8_t>;
using LzwCodes = std::vector<uint32_t>;

// Packs LZW codes least significant bit first, each as wide as the decoder expects it: the
// width grows when the table reaches the next power of two, as it does in the decoder.
inline GifBytes packCodes(uint32_t m, const LzwCodes& codes) {
    const uint32_t clear = 1u << m;
    uint32_t width = m + 1, nextfree = clear + 2;
    bool hasprevious = false;
    GifBytes out;
    uint64_t bitpos = 0;
    for (uint32_t code : codes) {
        for (uint32_t b = 0; b < width; ++b, ++bitpos) {
            if (bitpos % 8 == 0) out.push_back(0);
            if (code >> b & 1) out.back() |= uint8_t(1u << (bitpos % 8));
        }
        if (code == clear) {
            width = m + 1;
            nextfree = clear + 2;
            hasprevious = false;
        } else if (code != clear + 1) {
            if (hasprevious && ++nextfree >= (1u << width) && width < 12) ++width;
            hasprevious = true;
        }
    }
    return out;
}

// The simplest valid stream: a clear code, every pixel as its own root code, the end code.
// With clearevery, a clear code also stands before every clearevery pixels, which keeps the
// codes short (9 bits with m = 8 and 250) as other encoders keep them.
inline LzwCodes rootCodes(uint32_t m, const GifBytes& pixels, size_t clearevery = 0) {
    LzwCodes codes{1u << m};
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (clearevery && i > 0 && i % clearevery == 0) codes.push_back(1u << m);
        codes.push_back(pixels[i]);
    }
    codes.push_back((1u << m) + 1);
    return codes;
}

// Greedy LZW with a clear code whenever the table is full, as common encoders write it.
inline GifBytes encodeLzw(const uint8_t* pixels, size_t n, uint32_t m) {
    const uint32_t clear = 1u << m, end = clear + 1;
    std::vector<uint16_t> child(4096 * 256);  // (prefix, next index) -> code; 0: none
    GifBytes out;
    uint64_t bits = 0;
    uint32_t count = 0;
    auto put = [&](uint32_t code, uint32_t width) {
        bits |= uint64_t(code) << count;
        count += width;
        for (; count >= 8; count -= 8, bits >>= 8) out.push_back(uint8_t(bits));
    };
    uint32_t width = m + 1, nextfree = clear + 2;
    put(clear, width);
    uint32_t prefix = pixels[0];
    for (size_t i = 1; i < n; ++i) {
        const uint8_t c = pixels[i];
        if (const uint32_t known = child[prefix * 256 + c]) {
            prefix = known;
            continue;
        }
        put(prefix, width);
        if (nextfree < 4096) {
            child[prefix * 256 + c] = uint16_t(nextfree);
            // The decoder adds this entry one code later, and widens at 2^width.
            if (nextfree++ == (1u << width) && width < 12) ++width;
        } else {
            put(clear, width);
            std::fill(child.begin(), child.end(), 0);
            width = m + 1;
            nextfree = clear + 2;
        }
        prefix = c;
    }
    put(prefix, width);
    if (nextfree < 4096 && nextfree++ == (1u << width) && width < 12) ++width;
    put(end, width);
    if (count > 0) out.push_back(uint8_t(bits));
    return out;
}

inline void put16(GifBytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Signature and logical screen descriptor, then the colour table when one is given
// (0x00RRGGBB entries; packed says whether the reader expects one, and how large).
inline GifBytes gifHeader(uint32_t width, uint32_t height, uint8_t packed, const std::vector<uint32_t>& table = {}) {
    GifBytes b{'G', 'I', 'F', '8', '9', 'a'};
    put16(b, width);
    put16(b, height);
    b.insert(b.end(), {packed, 0 /* background */, 0 /* aspect */});
    for (uint32_t c : table) b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    return b;
}

// A Graphic Control Extension: packed (bit 0 transparent index valid, bits 2-4 disposal),
// delay in hundredths of a second, transparent index.
inline void gifControl(GifBytes& b, uint8_t packed, uint32_t delay, uint8_t transparent) {
    b.insert(b.end(), {0x21, 0xF9, 4 /* block size */, packed});
    put16(b, delay);
    b.insert(b.end(), {transparent, 0 /* terminator */});
}

struct GifImage {
    uint32_t left = 0, top = 0, width = 1, height = 1;
    uint8_t packed = 0;  // 0x80 local table, 0x40 interlaced, bits 0-2 its size
    std::vector<uint32_t> localtable = {};
    uint32_t m = 8;
    GifBytes pixels = {};  // as the data deliver them; encoded as root codes unless codes are given
    LzwCodes codes = {};
    bool greedy = false;  // encode pixels with encodeLzw instead, as other encoders do
    bool close = true;    // the closing size byte 0
};

// An image descriptor, its table and its data in sub-blocks of up to 255 bytes.
inline void gifImage(GifBytes& b, const GifImage& im) {
    b.push_back(0x2C);
    put16(b, im.left);
    put16(b, im.top);
    put16(b, im.width);
    put16(b, im.height);
    b.push_back(im.packed);
    for (uint32_t c : im.localtable) b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    b.push_back(uint8_t(im.m));
    const GifBytes data = im.greedy && im.codes.empty() ? encodeLzw(im.pixels.data(), im.pixels.size(), im.m)
                                                        : packCodes(im.m, im.codes.empty() ? rootCodes(im.m, im.pixels) : im.codes);
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        b.push_back(uint8_t(n));
        b.insert(b.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    if (im.close) b.push_back(0);
}

// An animation without colour tables (index i shows as grey i), every frame covering the
// screen, with the trailer.
inline GifBytes greyGif(uint32_t width, uint32_t height, const std::vector<GifBytes>& frames) {
    GifBytes b = gifHeader(width, height, 0x07);
    for (const GifBytes& pixels : frames)
        gifImage(b, {.width = width, .height = height, .codes = rootCodes(8, pixels, 250)});
    b.push_back(0x3B);
    return b;
}

}  // namespace lgtest
