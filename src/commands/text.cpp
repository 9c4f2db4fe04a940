/*
 * Turns lines of text into pages and sprites. openFont picks the font service, and textPageCount
 * and textBoxPosition place one line's box on each page. beginTextJob measures every line and
 * records in firstpage where its pages start. textJobPage then finds the line of page k, draws
 * that line's strip only when the line changes, and paints the page into one reused buffer until
 * endTextJob frees it. typeText instead renders a single line with renderTextSprite and floats it
 * at the cursor.
 */
#include "commands/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "commands/dialogs.h"
#include "formats/dmdf_font.h"
#include "pages/selection.h"

namespace lg {
namespace {

constexpr const char* TEXT_TITLE = "Text";

// Where a box of `box` dots along one axis of `side` dots starts for an anchor at `at`:
// its start (0), middle (1) or end (2) on the anchor.
int64_t alignStart(int which, int64_t at, int64_t box) {
    // which follows the order of HAlign and VAlign; for example, with at 100 and box 30 the start
    // is 100 for start, 85 for middle and 70 for end.
    if (which == 1) return at - box / 2;
    if (which == 2) return at - box;
    return at;
}

// Without a given point the anchor is the display's start, middle or end; side 128 gives 0, 64 or
// 128.
int64_t anchorOf(int which, bool given, int64_t at, int64_t side) {
    if (given) return at;
    return which == 0 ? 0 : (which == 1 ? side / 2 : side);
}

}  // namespace

FontOpen openFont(const FontService& system, const char* wanted, bool levels, Font& font, char* error) {
    font = Font{};
    // A name that isDmdfFile accepts goes to the DMDF reader, and every other name goes to the
    // caller's system service.
    const FontService& service = isDmdfFile(wanted) ? dmdfFontService() : system;
    // error is cleared first so that, on failure, a service that wrote no message gets the generic
    // "no font" line instead.
    error[0] = '\0';
    const FontOpen opened = service.open(service.user, wanted, levels, &font.handle, &font.info, error);
    if (opened != FontOpen::Ok) {
        if (!error[0]) std::snprintf(error, FONT_ERROR, "no font %s", wanted);
        // Discards whatever the failed open left in handle and info, so nothing half-opened is
        // kept.
        font = Font{};
        return opened;
    }
    font.service = &service;
    return FontOpen::Ok;
}

int64_t textPageCount(const TextPlacement& p, int64_t width, int64_t height, int32_t xres, int32_t yres) {
    if (p.scroll == Scroll::None) return 1;
    const bool across = p.scroll == Scroll::Left || p.scroll == Scroll::Right;
    const int64_t box = across ? width : height;
    const int64_t side = across ? xres : yres;
    // An empty box along the scroll axis shows on no page, so a line measuring 0 wide makes no
    // pages when scrolling left or right.
    if (box <= 0) return 0;
    // This is ceil((side + box) / step) - 1 in integers: with side 128, box 40 and step 8, 175 / 8
    // = 21, less 1 gives 20 pages, the last with the box at x -32 still showing 8 dots.
    return (side + box + p.step - 1) / p.step - 1;
}

void textBoxPosition(const TextPlacement& p, int64_t width, int64_t height, int32_t xres, int32_t yres, int64_t k,
                     int64_t& x, int64_t& y) {
    // The enum order Left, Center, Right and Top, Middle, Bottom gives the 0, 1, 2 that alignStart
    // and anchorOf expect.
    const int h = int(p.align), v = int(p.valign);
    x = alignStart(h, anchorOf(h, p.at, p.atx, xres), width);
    y = alignStart(v, anchorOf(v, p.at, p.aty, yres), height);
    // Page 0 is already one step in: Left with xres 128 and step 8 puts the box at x 120, and
    // Right with width 40 puts it at x -32. A scroll replaces only its own axis.
    const int64_t moved = p.step * (k + 1);
    switch (p.scroll) {
        case Scroll::None: break;
        case Scroll::Left: x = xres - moved; break;
        case Scroll::Right: x = moved - width; break;
        case Scroll::Up: y = yres - moved; break;
        case Scroll::Down: y = moved - height; break;
    }
}

std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // A line end at the very end leaves from equal to the size, so the loop ends without an empty
    // last line; empty lines between two ends are kept.
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        size_t cut = end;
        if (cut > from && text[cut - 1] == '\r') --cut;
        lines.push_back(text.substr(from, cut - from));
        from = end + 1;
    }
    return lines;
}

TextJobResult beginTextJob(TextJob& job, const Lumagrid& app, const Font& font, std::vector<std::string> lines,
                           const TextPlacement& placement, const TextStyle& style, uint32_t background) {
    // Only pointers to app and font are kept, so both must outlive the job.
    job.app = &app;
    job.font = &font;
    job.placement = placement;
    job.style = style;
    job.background = background;
    job.lines = std::move(lines);
    // firstpage gains each line's running total: lines of 3, 0 and 5 pages give 0, 3, 3, 8, and
    // the last entry is the total.
    job.firstpage.assign(1, 0);
    const Settings& s = app.settings;
    for (const std::string& line : job.lines) {
        const int64_t width = measureText(font, line.data(), line.size());
        const int64_t pages = textPageCount(placement, width, font.info.lineheight, s.xres, s.yres);
        // The total is bounded because textJobSource numbers pages as int32_t; this return comes
        // before any page buffer is allocated.
        if (job.firstpage.back() + pages > INT32_MAX) return TextJobResult::TooManyPages;
        job.firstpage.push_back(job.firstpage.back() + pages);
    }
    job.page = static_cast<uint8_t*>(std::malloc(size_t(s.xres) * size_t(s.yres)));
    return job.page ? TextJobResult::Ok : TextJobResult::OutOfMemory;
}

int64_t textJobPages(const TextJob& job) { return job.firstpage.empty() ? 0 : job.firstpage.back(); }

const uint8_t* textJobPage(TextJob& job, int64_t k) {
    const Settings& s = job.app->settings;
    // The line whose pages hold k: the last whose first page is not after it.
    const int64_t line = int64_t(std::upper_bound(job.firstpage.begin(), job.firstpage.end() - 1, k) - job.firstpage.begin()) - 1;
    TextJobResult failed = TextJobResult::Ok;
    if (line != job.drawn) {
        releaseTextStrip(job.strip);
        // drawn is cleared before drawing so that a failed draw is never taken for a cached strip.
        job.drawn = -1;
        const std::string& text = job.lines[size_t(line)];
        const TextDraw drawn = drawTextStrip(*job.font, text.data(), text.size(), job.strip);
        // Only graded strips need the scratch; it is page-sized, made at the first such strip and
        // kept for later lines.
        if (drawn == TextDraw::Ok && job.strip.graded && !job.scratch.page &&
            !createTextScratch(job.scratch, s.xres, s.yres)) {
            failed = TextJobResult::OutOfMemory;
        } else if (drawn != TextDraw::Ok) {
            failed = drawn == TextDraw::TooLarge ? TextJobResult::TooLarge : TextJobResult::OutOfMemory;
        }
        if (failed == TextJobResult::Ok) job.drawn = line;
    }
    // failure is rewritten on every call, so it reads Ok after a page is made.
    job.failure = failed;
    if (failed != TextJobResult::Ok) return nullptr;
    std::memset(job.page, int(job.background), size_t(s.xres) * size_t(s.yres));
    int64_t x, y;
    // k is taken relative to the line's first page, so each line's scroll starts at its own page
    // 0.
    textBoxPosition(job.placement, job.strip.boxwidth, job.strip.boxheight, s.xres, s.yres, k - job.firstpage[size_t(line)],
                    x, y);
    placeTextStrip(job.app->palette, job.strip, job.style, x, y, job.page, s.xres, s.yres,
                   job.scratch.page ? &job.scratch : nullptr);
    return job.page;
}

void endTextJob(TextJob& job) {
    releaseTextStrip(job.strip);
    releaseTextScratch(job.scratch);
    std::free(job.page);
    job = TextJob{};
}

PageSource textJobSource(TextJob& job) {
    // With no pages the range is 0 to -1. The capture-free lambda gets the job back from user, so
    // the job must outlive the source.
    return {0, int32_t(textJobPages(job) - 1),
            [](void* user, int32_t page) { return textJobPage(*static_cast<TextJob*>(user), page); }, &job};
}

TextDraw renderTextSprite(const Palette& palette, const Font& font, const char* text, uint32_t color, int32_t x,
                          int32_t y, TextSprite& sprite) {
    sprite = TextSprite{};
    TextStrip strip;
    const TextDraw drawn = drawTextStrip(font, text, std::strlen(text), strip);
    if (drawn != TextDraw::Ok) return drawn;
    const size_t dots = size_t(strip.width) * size_t(strip.height);
    TextScratch scratch;
    // Here the scratch is sized to the strip, not a page.
    if (strip.graded && !createTextScratch(scratch, strip.width, strip.height)) {
        releaseTextStrip(strip);
        return TextDraw::OutOfMemory;
    }
    // Dots start as colour 0 and transparent, and placeTextStrip marks the inked ones in opaque.
    sprite.dots.assign(dots, 0);
    sprite.opaque.assign(dots, 0);
    TextStyle style;
    style.color = color;
    placeTextStrip(palette, strip, style, strip.boxx, strip.boxy, sprite.dots.data(), strip.width, strip.height,
                   strip.graded ? &scratch : nullptr, sprite.opaque.data());
    releaseTextScratch(scratch);
    if (std::find(sprite.opaque.begin(), sprite.opaque.end(), 1) != sprite.opaque.end()) {
        sprite.width = strip.width;
        sprite.height = strip.height;
        // The strip was drawn at its own boxx and boxy, so shifting by them puts the box's
        // top-left at (x, y); boxx 2 and x 50 give sprite.x 48.
        sprite.x = x - strip.boxx;
        sprite.y = y - strip.boxy;
    } else {
        // With no inked dot the sprite stays empty, yet the result is still Ok.
        sprite = TextSprite{};
    }
    releaseTextStrip(strip);
    return TextDraw::Ok;
}

void typeText(Lumagrid& app) {
    TextRequest request;
    const char* wanted = app.fontname[0] ? app.fontname : DEFAULT_FONT;
    std::memcpy(request.fontname, wanted, std::strlen(wanted) + 1);
    Font font;
    char error[FONT_ERROR];
    // The font is opened before the dialog so the dialog can show the resolved name, or the error
    // line when the name does not open.
    const bool opened = openFont(app.fonts, request.fontname, false, font, error) == FontOpen::Ok;
    request.fontresolved = opened ? font.info.name : error;
    // The name as shown, to tell afterwards whether the dialog changed it.
    const std::string asked = request.fontname;
    if (!app.dialogs.askText(app.dialogs.user, &request)) {
        closeFont(font);
        return;
    }
    // Both buffers are terminated in case the dialog filled them to the end.
    request.fontname[PATH_BUFFER - 1] = '\0';
    request.text[TEXT_BUFFER - 1] = '\0';
    // The font is reopened only when the name changed or the first open failed, and app.fontname
    // changes only after that reopening succeeds.
    if (!opened || asked != request.fontname) {
        closeFont(font);
        if (openFont(app.fonts, request.fontname, false, font, error) != FontOpen::Ok) {
            showError(app, error, TEXT_TITLE);
            return;
        }
        std::memcpy(app.fontname, request.fontname, sizeof app.fontname);
    }
    TextSprite sprite;
    const TextDraw drawn = renderTextSprite(app.palette, font, request.text, uint32_t(app.editor.drawcolor),
                                            app.editor.cursorx, app.editor.cursory, sprite);
    closeFont(font);
    if (drawn != TextDraw::Ok) {
        // Every failure other than TooLarge is reported as out of memory.
        showError(app, drawn == TextDraw::TooLarge ? "The text is too large to draw" : "Out of memory", TEXT_TITLE);
        return;
    }
    if (sprite.width > 0) {
        floatSprite(app.drawing, app.store, sprite.dots.data(), sprite.opaque.data(), sprite.width, sprite.height, sprite.x,
                    sprite.y);
    }
}

}  // namespace lg
