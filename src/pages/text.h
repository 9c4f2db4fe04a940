// Text on the dots: a line of UTF-8 laid out with a font, drawn once as a strip of ink
// coverage, and placed on pages in a colour as often as wanted (a scroll places one strip on
// every page) with no allocation and no call to the font.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/font.h"
#include "core/luminance.h"

namespace lg {

constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The code point at p (advanced past it). A malformed or cut-off sequence, an overlong form
// or a surrogate gives REPLACEMENT_CHARACTER and moves on by one byte.
uint32_t nextCodePoint(const char*& p, const char* end);

// The glyph a code point is drawn with: the font's own, else its replacement character, else
// its '?'; false (the character is skipped) when it has none of them.
bool textGlyph(const Font& font, uint32_t codepoint, Glyph& glyph);

// The width of text's box: the sum of the advances of the glyphs it is drawn with.
int64_t measureText(const Font& font, const char* text, size_t length);

// A line of text drawn: ink coverage (0 none .. 255 full) over width x height dots, which hold
// the text's box (boxwidth x boxheight, the advances by the line height, its top-left at
// boxx, boxy) and every dot of ink, also ink that reaches past the box. Where two glyphs'
// ink meets, the fuller coverage counts.
struct TextStrip {
    uint8_t* coverage = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t boxx = 0;
    int32_t boxy = 0;
    int32_t boxwidth = 0;
    int32_t boxheight = 0;
    bool graded = false;  // some coverage lies between 0 and 255
};

// Largest strip drawn, in dots: a line longer than this is refused, not allocated.
constexpr int64_t MAX_TEXT_STRIP_DOTS = int64_t(1) << 28;

enum class TextDraw { Ok, TooLarge, OutOfMemory };
TextDraw drawTextStrip(const Font& font, const char* text, size_t length, TextStrip& strip);
void releaseTextStrip(TextStrip& strip);

// How ink becomes colour indices: full ink is `color`; partial ink is the blend of the colour's
// luminance with that of the dot beneath, in proportion to the coverage, reduced to the
// display's levels by `dither` (frame 0); no ink leaves the dot beneath as it is.
struct TextStyle {
    uint32_t color = 0;
    DitherMode dither = DitherMode::None;
};

// Working memory for partial ink: a luminance grid and a page of the dots' size. Needed only
// for strips with graded coverage; kept for every page of a job.
struct TextScratch {
    LuminanceGrid grid;
    uint8_t* page = nullptr;
};
bool createTextScratch(TextScratch& scratch, int32_t xres, int32_t yres);
void releaseTextScratch(TextScratch& scratch);

// Places strip with its box's top-left at dot (x, y) of dots (xres x yres, row-major); what
// falls outside is cut. scratch (of the same size) is used only when the strip is graded, and
// may be null otherwise. opaque, when given (xres x yres), gets 1 at every dot that received
// ink. Allocates nothing.
void placeTextStrip(const Palette& palette, const TextStrip& strip, const TextStyle& style, int64_t x, int64_t y,
                    uint8_t* dots, int32_t xres, int32_t yres, TextScratch* scratch, uint8_t* opaque = nullptr);

}  // namespace lg
