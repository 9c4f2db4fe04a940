/*
 * Decodes UTF-8 one code point at a time, maps each code point to a glyph with fallbacks, and lays
 * the glyphs out left to right by their advances. drawTextStrip walks the text twice through
 * walkText: once for the extent of box and ink, and once to copy glyph coverage into a zeroed
 * buffer it allocates. placeTextStrip then writes that strip onto a page of colour indices,
 * clipped to the page. Partial coverage is either blended through luminance and dithered in a
 * TextScratch, or rounded to ink or nothing. A strip owns its coverage until releaseTextStrip, and
 * a scratch owns its grid and page until releaseTextScratch.
 */
#include "pages/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/palette.h"

namespace lg {
namespace {

// The pen position of each glyph of text, handed to visit(glyph, pen); the sum of advances.
template <typename Visit>
int64_t walkText(const Font& font, const char* text, size_t length, Visit visit) {
    const char* p = text;
    const char* end = text + length;
    int64_t pen = 0;
    Glyph glyph;
    while (p < end) {
        // nextCodePoint has already moved p, so a character with no glyph is skipped rather than
        // read again; p < end holds on every call, which nextCodePoint needs because it reads its
        // first byte unchecked.
        if (!textGlyph(font, nextCodePoint(p, end), glyph)) continue;
        visit(glyph, pen);
        pen += glyph.advance;
    }
    return pen;
}

}  // namespace

uint32_t nextCodePoint(const char*& p, const char* end) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const size_t left = size_t(end - p);
    const unsigned char c = s[0];
    int extra;
    uint32_t value, least;
    // ASCII returns on its own; 0xC0, 0xC1, lone continuation bytes 0x80..0xBF and 0xF5 and above
    // are never valid leads, so they fall to the last branch.
    if (c < 0x80) {
        ++p;
        return c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        extra = 1, value = c & 0x1Fu, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, value = c & 0x0Fu, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, value = c & 0x07u, least = 0x10000;
    } else {
        ++p;
        return REPLACEMENT_CHARACTER;
    }
    // left counts the lead byte too, so a sequence needs extra < left: E2 followed by only one
    // byte (left 2, extra 2) is cut off.
    if (size_t(extra) >= left) {
        ++p;
        return REPLACEMENT_CHARACTER;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            ++p;
            return REPLACEMENT_CHARACTER;
        }
        value = value << 6 | (s[i] & 0x3Fu);
    }
    // least rejects overlong forms, such as E0 80 80 decoding to 0, which is below 0x800; the cap
    // rejects F4 90 and above, and the range check rejects surrogates. Each failure advances one
    // byte, so the continuation bytes that follow are then reported one replacement each.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++p;
        return REPLACEMENT_CHARACTER;
    }
    p += 1 + extra;
    return value;
}

bool textGlyph(const Font& font, uint32_t codepoint, Glyph& glyph) {
    return fontGlyph(font, codepoint, glyph) || fontGlyph(font, REPLACEMENT_CHARACTER, glyph) ||
           fontGlyph(font, '?', glyph);
}

int64_t measureText(const Font& font, const char* text, size_t length) {
    return walkText(font, text, length, [](const Glyph&, int64_t) {});
}

TextDraw drawTextStrip(const Font& font, const char* text, size_t length, TextStrip& strip) {
    strip = TextStrip{};
    // First the extent of the box and of all ink, then the ink itself.
    const int64_t lineheight = font.info.lineheight;
    // The extent starts as the box itself (pen 0 to the advance, 0 to the line height), so an
    // empty text or a line of spaces still holds its box; ink can only widen it, to a negative
    // left or top where a glyph reaches before the pen or above the line.
    int64_t left = 0, top = 0, right = 0, bottom = lineheight;
    const int64_t advance = walkText(font, text, length, [&](const Glyph& g, int64_t pen) {
        if (g.width <= 0 || g.height <= 0) return;
        left = std::min(left, pen + g.left);
        right = std::max(right, pen + g.left + g.width);
        top = std::min(top, int64_t(g.top));
        bottom = std::max(bottom, int64_t(g.top) + g.height);
    });
    right = std::max(right, advance);
    const int64_t width = right - left, height = bottom - top;
    // The two 32-bit checks short-circuit before the product, so it multiplies two values below
    // 2^31 and cannot overflow 64 bits. On refusal or a failed allocation the strip stays as
    // reset, with null coverage.
    if (width > INT32_MAX || height > INT32_MAX || width * height > MAX_TEXT_STRIP_DOTS) return TextDraw::TooLarge;
    if (width * height > 0) {
        strip.coverage = static_cast<uint8_t*>(std::calloc(size_t(width * height), 1));
        if (!strip.coverage) return TextDraw::OutOfMemory;
    }
    strip.width = int32_t(width);
    strip.height = int32_t(height);
    // Negating the extent's corner puts the box in strip coordinates: a first glyph whose ink
    // starts one column before the pen makes left -1, so boxx is 1.
    strip.boxx = int32_t(-left);
    strip.boxy = int32_t(-top);
    strip.boxwidth = int32_t(advance);
    strip.boxheight = int32_t(lineheight);
    bool graded = false;
    walkText(font, text, length, [&](const Glyph& g, int64_t pen) {
        for (int32_t r = 0; r < g.height; ++r) {
            const uint8_t* from = g.coverage + size_t(r) * g.pitch;
            // Rows land at g.top - top and columns at pen + g.left - left, both non-negative
            // because the first walk widened the extent by every glyph that has ink.
            uint8_t* to = strip.coverage + size_t(g.top + r - top) * size_t(width) + size_t(pen + g.left - left);
            for (int32_t k = 0; k < g.width; ++k) {
                // calloc zeroed the buffer, so max keeps the fuller coverage where glyphs overlap.
                to[k] = std::max(to[k], from[k]);
                graded = graded || (from[k] != 0 && from[k] != 255);
            }
        }
    });
    strip.graded = graded;
    return TextDraw::Ok;
}

void releaseTextStrip(TextStrip& strip) {
    std::free(strip.coverage);
    strip = TextStrip{};
}

bool createTextScratch(TextScratch& scratch, int32_t xres, int32_t yres) {
    // Resetting first means the release after a failed page allocation sees the grid just made and
    // a null page.
    scratch = TextScratch{};
    if (!createLuminanceGrid(scratch.grid, xres, yres)) return false;
    scratch.page = static_cast<uint8_t*>(std::malloc(size_t(xres) * size_t(yres)));
    if (!scratch.page) {
        releaseTextScratch(scratch);
        return false;
    }
    return true;
}

void releaseTextScratch(TextScratch& scratch) {
    releaseLuminanceGrid(scratch.grid);
    std::free(scratch.page);
    scratch = TextScratch{};
}

void placeTextStrip(const Palette& palette, const TextStrip& strip, const TextStyle& style, int64_t x, int64_t y,
                    uint8_t* dots, int32_t xres, int32_t yres, TextScratch* scratch, uint8_t* opaque) {
    // The strip's rows and columns that land on the dots.
    const int64_t sx = x - strip.boxx, sy = y - strip.boxy;
    // (sx, sy) is the strip's own top-left on the page; x0..x1 and y0..y1 are its columns and rows
    // clipped to the page, and they are empty when the strip lies wholly off it.
    const int64_t x0 = std::max<int64_t>(0, sx), x1 = std::min<int64_t>(xres, sx + strip.width);
    const int64_t y0 = std::max<int64_t>(0, sy), y1 = std::min<int64_t>(yres, sy + strip.height);
    if (x0 >= x1 || y0 >= y1) return;
    // Graded coverage with no scratch falls back to the rounding in the write loop below.
    const bool blend = strip.graded && scratch;
    if (blend) {
        // Every dot as its luminance, the partly inked ones blended, then reduced together.
        const int32_t ink = int32_t(levelLuminance(palette, style.color));
        // ditherIntoPage is handed the whole grid, so every dot of it first gets the luminance of
        // the dot beneath, not only the dots under the strip.
        for (int64_t i = 0; i < int64_t(xres) * yres; ++i) scratch->grid.values[i] = int32_t(levelLuminance(palette, dots[i]));
        for (int64_t py = y0; py < y1; ++py) {
            const uint8_t* row = strip.coverage + size_t(py - sy) * size_t(strip.width);
            int32_t* grid = scratch->grid.values + py * xres;
            for (int64_t px = x0; px < x1; ++px) {
                const int32_t a = row[px - sx];
                // Moves the luminance towards the ink in proportion to coverage: beneath 100, ink
                // 200 and coverage 128 give 100 + 100*128/255 = 150. The division truncates toward
                // zero, so the result never passes the ink.
                grid[px] += (ink - grid[px]) * a / 255;
            }
        }
        ditherIntoPage(palette, scratch->grid, style.dither, 0, scratch->page);
    }
    for (int64_t py = y0; py < y1; ++py) {
        const uint8_t* row = strip.coverage + size_t(py - sy) * size_t(strip.width);
        uint8_t* to = dots + py * xres;
        uint8_t* mark = opaque ? opaque + py * xres : nullptr;
        for (int64_t px = x0; px < x1; ++px) {
            const uint8_t a = row[px - sx];
            if (a == 0) continue;
            // Full coverage takes the colour directly and zero coverage leaves the dot, on either
            // path; only partial coverage reads the dithered page, and only at covered dots.
            if (a == 255) to[px] = uint8_t(style.color);
            else if (blend) to[px] = scratch->page[py * xres + px];
            else if (a >= 128) to[px] = uint8_t(style.color);  // no scratch: the nearer of ink and none
            else continue;
            // Coverage rounded to none hits the continue above, so only dots actually written are
            // marked.
            if (mark) mark[px] = 1;
        }
    }
}

}  // namespace lg
