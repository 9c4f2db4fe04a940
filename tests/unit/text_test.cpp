#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "commands/key_map.h"
#include "commands/text.h"
#include "file_test_support.h"
#include "formats/dmdf_font.h"
#include "formats/output_file.h"
#include "pages/text.h"
#include "text_fonts.h"

namespace {

using lgtest::App;
using lgtest::DmdfGlyph;
using lgtest::rowsOf;
using lgtest::ScratchDir;

// 'A' holds a transparent dot (7) and a level-0 dot, 'B' a half-bright dot (level 2).
const std::map<char, DmdfGlyph> AB = {
    {'A', {2, {4, 4, 7, 4, 4, 0}}},
    {'B', {1, {4, 2, 4}}},
};

struct OpenedFont {
    lg::Font font;
    explicit OpenedFont(const std::string& path) {
        char error[lg::FONT_ERROR];
        EXPECT_EQ(lg::openFont(lg::FontService{}, path.c_str(), false, font, error), lg::FontOpen::Ok) << error;
    }
    ~OpenedFont() { lg::closeFont(font); }
};

// The strip of text placed at (x, y) on a page of xres x yres dots, all of colour `under`.
std::string placed(const lg::Lumagrid& app, const lg::Font& font, const char* text, int x, int y, int xres, int yres,
                   uint8_t under, uint32_t color = 3) {
    lg::TextStrip strip;
    EXPECT_EQ(lg::drawTextStrip(font, text, std::strlen(text), strip), lg::TextDraw::Ok);
    lg::TextScratch scratch;
    EXPECT_TRUE(lg::createTextScratch(scratch, xres, yres));
    std::vector<uint8_t> dots(size_t(xres * yres), under);
    lg::TextStyle style;
    style.color = color;
    lg::placeTextStrip(app.palette, strip, style, x, y, dots.data(), xres, yres, &scratch);
    lg::releaseTextScratch(scratch);
    lg::releaseTextStrip(strip);
    return rowsOf(dots.data(), xres, yres);
}

TEST(TextDmdfFont, RendersAStringToExactDots) {
    ScratchDir dir;
    App app;  // four colours: 20, 33, 66, 100 % (luminances 51, 84, 168, 255)
    OpenedFont f(dir.write("ab.dmdf", lgtest::dmdfFontBytes(3, AB)));
    EXPECT_EQ(f.font.info.lineheight, 3);
    // Full ink is the colour; the transparent and the level-0 dot leave colour 1 showing; the
    // half-bright dot blends colour 3 with colour 1 halfway (84 + 171 * 127 / 255 = 169: 2).
    EXPECT_EQ(placed(app, f.font, "AB", 0, 0, 4, 3, 1),
              "3331\n"
              "1321\n"
              "3131\n");
    // Placed off the top-left corner, the rest is cut.
    EXPECT_EQ(placed(app, f.font, "AB", -1, -1, 3, 3, 0), "320\n030\n000\n");
}

TEST(TextDmdfFont, LacksWhatItsRecordsLack) {
    ScratchDir dir;
    std::map<char, DmdfGlyph> withQuestion = AB;
    withQuestion['?'] = {3, std::vector<uint8_t>(9, 4)};
    OpenedFont with(dir.write("q.dmdf", lgtest::dmdfFontBytes(3, withQuestion)));
    OpenedFont without(dir.write("ab.dmdf", lgtest::dmdfFontBytes(3, AB)));
    struct Case { const char* text; int64_t with, without; };
    const Case cases[] = {
        {"AB", 3, 3},
        {"A~B", 6, 3},          // '~' has a record of width 0: drawn as '?', or skipped
        {"A\xC3\xA9", 5, 2},    // é lies beyond the 95 records
        {"\x01", 3, 0},         // below the space
        {"A\xFF\xC3", 8, 2},    // two bytes that are no UTF-8: one replacement each
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lg::measureText(with.font, c.text, std::strlen(c.text)), c.with) << c.text;
        EXPECT_EQ(lg::measureText(without.font, c.text, std::strlen(c.text)), c.without) << c.text;
    }
    lg::TextStrip strip;
    ASSERT_EQ(lg::drawTextStrip(without.font, "~~", 2, strip), lg::TextDraw::Ok);
    EXPECT_EQ(strip.boxwidth, 0);
    EXPECT_EQ(strip.boxheight, 3);
    lg::releaseTextStrip(strip);
}

TEST(TextDmdfFont, RefusesWhatIsNoFont) {
    ScratchDir dir;
    lg::Font font;
    char error[lg::FONT_ERROR];
    const std::string notDmdf = dir.write("x.dmdf", std::string("FPDMDFNT\0\0\0\0\0\0", 14));  // cells of 0 dots
    EXPECT_EQ(lg::openFont(lg::FontService{}, notDmdf.c_str(), false, font, error), lg::FontOpen::NotFont);
    EXPECT_EQ(font.service, nullptr);
    // Anything that is no DMDF file goes to the installed fonts, which here open nothing.
    EXPECT_EQ(lg::openFont(lg::FontService{}, dir.file("none.dmdf").c_str(), false, font, error), lg::FontOpen::NotFound);
    EXPECT_STRNE(error, "");
}

TEST(Utf8, CodePointsAndMalformedBytes) {
    struct Case { std::string bytes; std::vector<uint32_t> points; };
    const uint32_t R = lg::REPLACEMENT_CHARACTER;
    const Case cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xA9\xCE\xA9\xD0\x96", {0xE9, 0x3A9, 0x416}},
        {"\xE2\x98\x83\xF0\x9F\x98\x80", {0x2603, 0x1F600}},
        {"\xC0\xAF", {R, R}},          // overlong '/'
        {"\xED\xA0\x80", {R, R, R}},   // a surrogate
        {"\xE2\x98", {R, R}},          // cut off
        {"\xF4\x90\x80\x80", {R, R, R, R}},  // past U+10FFFF
        {"\x80" "A", {R, 'A'}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> points;
        const char* p = c.bytes.data();
        while (p < c.bytes.data() + c.bytes.size()) points.push_back(lg::nextCodePoint(p, c.bytes.data() + c.bytes.size()));
        EXPECT_EQ(points, c.points) << c.bytes;
    }
}

TEST(TextPlacement, AnchorsAndScrolls) {
    using lg::HAlign, lg::VAlign, lg::Scroll;
    struct Case {
        lg::TextPlacement p;
        int64_t pages, x0, y0, xlast, ylast;
    };
    // A box of 6 x 4 on a display of 10 x 8.
    const Case cases[] = {
        {{}, 1, 0, 0, 0, 0},
        {{HAlign::Center, VAlign::Middle}, 1, 2, 2, 2, 2},
        {{HAlign::Right, VAlign::Bottom}, 1, 4, 4, 4, 4},
        {{HAlign::Center, VAlign::Bottom, true, 3, 3}, 1, 0, -1, 0, -1},
        {{HAlign::Left, VAlign::Top, false, 0, 0, Scroll::Left}, 15, 9, 0, -5, 0},
        {{HAlign::Left, VAlign::Middle, false, 0, 0, Scroll::Left, 2}, 7, 8, 2, -4, 2},
        {{HAlign::Left, VAlign::Top, false, 0, 0, Scroll::Right, 4}, 3, -2, 0, 6, 0},
        {{HAlign::Right, VAlign::Top, false, 0, 0, Scroll::Up}, 11, 4, 7, 4, -3},
        {{HAlign::Left, VAlign::Top, false, 0, 0, Scroll::Down, 3}, 3, 0, -1, 0, 5},
        {{HAlign::Left, VAlign::Top, false, 0, 0, Scroll::Left, 20}, 0, 0, 0, 0, 0},  // jumps over the display
    };
    for (const Case& c : cases) {
        const int64_t pages = lg::textPageCount(c.p, 6, 4, 10, 8);
        EXPECT_EQ(pages, c.pages) << int(c.p.scroll) << " step " << c.p.step;
        if (pages == 0) continue;
        int64_t x, y;
        lg::textBoxPosition(c.p, 6, 4, 10, 8, 0, x, y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x0, c.y0)) << int(c.p.scroll);
        lg::textBoxPosition(c.p, 6, 4, 10, 8, pages - 1, x, y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.xlast, c.ylast)) << int(c.p.scroll);
    }
    lg::TextPlacement left;
    left.scroll = Scroll::Left;
    EXPECT_EQ(lg::textPageCount(left, 0, 4, 10, 8), 0);  // an empty box never shows
}

TEST(TextLines, SplitAtLineEnds) {
    EXPECT_EQ(lg::textLines("one\r\ntwo\n\nfour\n"), (std::vector<std::string>{"one", "two", "", "four"}));
    EXPECT_EQ(lg::textLines("one"), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(lg::textLines("").empty());
}

// A font written as DMDF and read back: its levels from the coverage, the same glyphs.
TEST(DmdfFontWrite, WritesTheGlyphsItReads) {
    ScratchDir dir;
    std::map<char, DmdfGlyph> glyphs = AB;
    glyphs['~'] = {3, {0, 1, 2, 3, 4, 5, 6, 7, 0}};
    OpenedFont source(dir.write("in.dmdf", lgtest::dmdfFontBytes(3, glyphs)));
    lg::OutputFile out;
    ASSERT_TRUE(lg::beginOutputFile(out, dir.file("out.dmdf").c_str()));
    ASSERT_EQ(lg::writeDmdfFont(source.font, out), lg::DmdfFontWrite::Ok);
    ASSERT_TRUE(lg::finishOutputFile(out));
    // Level 7 is no ink, written as 0; 5 and 6 are full ink, written as 4.
    glyphs['A'].levels = {4, 4, 0, 4, 4, 0};
    glyphs['~'].levels = {0, 1, 2, 3, 4, 4, 4, 0, 0};
    EXPECT_EQ(lgtest::readAll(dir.file("out.dmdf")), lgtest::dmdfFontBytes(3, glyphs));
}

// Each page of a job is made as it is asked for; one line's pages follow the next line's.
TEST(TextJob, PagesOfEachLineInTurn) {
    ScratchDir dir;
    App app(lgtest::settings(3, 3));
    OpenedFont f(dir.write("ab.dmdf", lgtest::dmdfFontBytes(3, AB)));
    lg::TextPlacement scroll;
    scroll.scroll = lg::Scroll::Left;
    scroll.step = 2;
    lg::TextStyle style;
    style.color = 3;
    lg::TextJob job;
    ASSERT_EQ(lg::beginTextJob(job, app.app, f.font, {"B", "AB"}, scroll, style, 1), lg::TextJobResult::Ok);
    // "B" (1 wide) crosses 3 dots in ceil(4 / 2) - 1 = 1 page, "AB" (3 wide) in 2.
    ASSERT_EQ(lg::textJobPages(job), 3);
    const char* expected[] = {"131\n121\n131\n", "133\n113\n131\n", "331\n321\n131\n"};
    for (int k : {0, 1, 2, 0}) EXPECT_EQ(rowsOf(lg::textJobPage(job, k), 3, 3), expected[k]) << k;
    lg::endTextJob(job);
}

// T: the line typed in drawcolor floats at the cursor; moved and put down, one undo step.
TEST(TextCommand, FloatsTheLineAtTheCursorInDrawcolor) {
    ScratchDir dir;
    App app(lgtest::settings(8, 4));
    lgtest::FakeDialogs dialogs;
    dialogs.attach(app);
    const std::string font = dir.write("ab.dmdf", lgtest::dmdfFontBytes(3, AB));
    std::snprintf(app->fontname, sizeof app->fontname, "%s", font.c_str());
    app.fillCurrent(3);
    app->editor.drawcolor = 2;
    app->editor.cursorx = app->editor.cursory = 1;

    lg::keyboardHandler(app, 'T');  // the dialog is cancelled
    EXPECT_EQ(dialogs.fontShown, "DMDF font, 3 dots high: " + font);
    EXPECT_FALSE(app->drawing.floating.active);

    dialogs.text = "AB";
    lg::keyboardHandler(app, 'T');
    ASSERT_TRUE(app->drawing.floating.active);
    EXPECT_EQ(app.current(), std::vector<uint8_t>(32, 3));  // floating, not yet on the page
    lg::specialKeyHandler(app, lg::KEY_RIGHT);
    lg::keyboardHandler(app, lg::KEY_ENTER);
    // Where the font has no ink the page shows through; the half-bright dot of 'B' blends
    // colour 2 with colour 0 (51 + 117 * 127 / 255 = 109: colour 1).
    EXPECT_EQ(rowsOf(app.dots(0), 8, 4),
              "33333333\n"
              "33222333\n"
              "33321333\n"
              "33232333\n");
    lg::keyboardHandler(app, 'z');
    EXPECT_EQ(app.current(), std::vector<uint8_t>(32, 3));

    // A font picked that does not open: the box says why; the font and the page stay.
    dialogs.pickedFont = dir.file("none.dmdf");
    lg::keyboardHandler(app, 'T');
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].first, "Text");
    EXPECT_EQ(std::string(app->fontname), font);
    EXPECT_EQ(app.current(), std::vector<uint8_t>(32, 3));
}

TEST(TextCommand, SpriteOfTheInkAlone) {
    ScratchDir dir;
    App app;
    OpenedFont f(dir.write("ab.dmdf", lgtest::dmdfFontBytes(3, AB)));
    lg::TextSprite sprite;
    ASSERT_EQ(lg::renderTextSprite(app->palette, f.font, "BA", 3, 10, -1, sprite), lg::TextDraw::Ok);
    EXPECT_EQ(std::make_tuple(sprite.x, sprite.y, sprite.width, sprite.height), std::make_tuple(10, -1, 3, 3));
    EXPECT_EQ(sprite.opaque, (std::vector<uint8_t>{1, 1, 1, 1, 0, 1, 1, 1, 0}));
    EXPECT_EQ(sprite.dots, (std::vector<uint8_t>{3, 3, 3, 2, 0, 3, 3, 3, 0}));
    // Spaces or characters with no ink make no sprite.
    ASSERT_EQ(lg::renderTextSprite(app->palette, f.font, "", 3, 0, 0, sprite), lg::TextDraw::Ok);
    EXPECT_EQ(sprite.width, 0);
}

}  // namespace
