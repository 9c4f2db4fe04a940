// Text made into pages: the font a name picks, where a line of text goes on the display, and
// the pages of a job (one per line, or the pages of each line scrolling across), made one at
// a time as a save asks for them.
#pragma once

#include <string>
#include <vector>

#include "commands/export.h"
#include "core/font.h"
#include "core/lumagrid.h"
#include "pages/text.h"

namespace lg {

// The font text is typed with when none is named: a free bitmap font of Debian's
// (fonts-terminus-otb), whose package lets fontconfig match it.
constexpr const char* DEFAULT_FONT = "Terminus:pixelsize=12";

// Opens the font `wanted` names: a file that starts as a DMDF font does through the DMDF
// reader, anything else through system (the installed fonts). On failure error holds one line (FONT_ERROR bytes).
FontOpen openFont(const FontService& system, const char* wanted, bool levels, Font& font, char* error);

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum class Scroll { None, Left, Right, Up, Down };

// Where a text's box goes. The anchor is (atx, aty) when `at`, else the display's left edge,
// middle or right edge (by align) and its top, middle or bottom (by valign); the box's left,
// centre or right, top, middle or bottom then lies on it. A scroll moves the box across the
// display `step` dots per page in its direction, the other axis placed as above.
struct TextPlacement {
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool at = false;
    int64_t atx = 0;
    int64_t aty = 0;
    Scroll scroll = Scroll::None;
    int64_t step = 1;
};

// Pages of a box of width x height: one without a scroll; with one, the pages from the first
// on which the box enters the display to the last on which any of it shows, ceil((side +
// box) / step) - 1 with side the display's width (left, right) or height (up, down) and box
// the box's along it: none for an empty box.
int64_t textPageCount(const TextPlacement& placement, int64_t width, int64_t height, int32_t xres, int32_t yres);

// The top-left of the box on page k (0 without a scroll).
void textBoxPosition(const TextPlacement& placement, int64_t width, int64_t height, int32_t xres, int32_t yres,
                     int64_t k, int64_t& x, int64_t& y);

// The lines of a job: text split at line ends ("\n", "\r\n"); a final line end ends the last
// line rather than starting an empty one, and empty text has no line.
std::vector<std::string> textLines(const std::string& text);

enum class TextJobResult { Ok, TooManyPages, TooLarge, OutOfMemory };

// A job: each line a page, or with a scroll the pages of each line in turn, on a page of the
// background colour.
struct TextJob {
    const Lumagrid* app = nullptr;
    const Font* font = nullptr;
    TextPlacement placement;
    TextStyle style;
    uint32_t background = 0;
    std::vector<std::string> lines;
    std::vector<int64_t> firstpage;  // per line, and the total after the last
    // The line drawn now and the page made from it.
    int64_t drawn = -1;
    TextJobResult failure = TextJobResult::Ok;  // why the last page could not be made
    TextStrip strip;
    TextScratch scratch;
    uint8_t* page = nullptr;
};

// Measures every line and counts the pages; the font must stay open while the job is used.
TextJobResult beginTextJob(TextJob& job, const Lumagrid& app, const Font& font, std::vector<std::string> lines,
                           const TextPlacement& placement, const TextStyle& style, uint32_t background);
int64_t textJobPages(const TextJob& job);
// Page k of the job, valid until the next call; null when its line cannot be drawn (too long
// or no memory: why in job.failure). Drawing a line's strip is the only allocation, once per
// line.
const uint8_t* textJobPage(TextJob& job, int64_t k);
void endTextJob(TextJob& job);

// The job as the pages of a save.
PageSource textJobSource(TextJob& job);

// A line of text as a sprite: width x height colour indices with a per-dot opacity (1 where
// there is ink), its top-left dot at (x, y) on the page.
struct TextSprite {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> dots;
    std::vector<uint8_t> opaque;
};

// The text in `color` over nothing, its box's top-left at (x, y): the strip of ink with every
// inked dot opaque (partial ink blended with colour 0 and reduced without dithering). Width
// 0 when nothing is inked.
TextDraw renderTextSprite(const Palette& palette, const Font& font, const char* text, uint32_t color, int32_t x,
                          int32_t y, TextSprite& sprite);

// The key T: asks for one line of text, showing the font (app.fontname, else DEFAULT_FONT,
// from app.fonts or a DMDF file); a font picked in the dialog becomes app.fontname once it
// opens (a "Text" box says why when it does not). Draws the text in drawcolor with a
// transparent background and floats it as the floating selection, its box's top-left at the
// cursor. Text with no ink floats nothing.
void typeText(Lumagrid& app);

}  // namespace lg
