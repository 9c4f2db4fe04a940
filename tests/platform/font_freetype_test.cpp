/*
 * Checks the FreeType font service and the converter's text mode. Fonts are opened by file or by
 * installed pattern, drawn into strips, and placed on a page of dot levels that is compared row by
 * row as strings of digits. lumagrid-convert is then run with the same fonts to write aligned,
 * scrolled and line-per-page text pages, and to write DMDF font files. Opened closes its font in
 * its destructor. Converter gives each test a scratch folder that starts with the tiny BDF font,
 * so the files a run leaves can be read back and counted.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/text.h"
#include "convert_runner.h"
#include "file_test_support.h"
#include "platform/font_freetype.h"
#include "text_fonts.h"

namespace {

using lgtest::readAll;
using lgtest::ScratchDir;

// One service object is shared by every Opened and every converter run in this file.
const lg::FontService SYSTEM = lg::freetypeFontService();

// Opens a font on construction and closes it on destruction, so each test gets the result, the
// message and the font together. When opening fails, the font is left without a service.
struct Opened {
    lg::Font font;
    char error[lg::FONT_ERROR] = {};  // before result, which fills it
    lg::FontOpen result;
    // levels is passed through to openFont. With an outline face it decides whether drawn strips
    // are graded, as InstalledFontsByPattern checks.
    explicit Opened(const std::string& wanted, bool levels = false)
        : result(lg::openFont(SYSTEM, wanted.c_str(), levels, font, error)) {}
    ~Opened() { lg::closeFont(font); }
};

// The text drawn in colour 3 at the top-left of a page of xres x yres dots of colour 0.
std::string drawn(const lg::Font& font, const char* text, int xres, int yres) {
    // The app of this size supplies the palette that placeTextStrip uses to turn style.color into
    // dot levels.
    lgtest::App app(lgtest::settings(xres, yres));
    lg::TextStrip strip;
    EXPECT_EQ(lg::drawTextStrip(font, text, std::strlen(text), strip), lg::TextDraw::Ok);
    lg::TextStyle style;
    style.color = 3;
    // Every dot starts at level 0, so each 3 in the result is ink from the strip. Position 0, 0
    // puts the strip's box at the top-left corner.
    std::vector<uint8_t> dots(size_t(xres * yres), 0);
    lg::placeTextStrip(app->palette, strip, style, 0, 0, dots.data(), xres, yres, nullptr);
    // The strip is released before the dots are turned into text. rowsOf gives one line of xres
    // digits per row of the page.
    lg::releaseTextStrip(strip);
    return lgtest::rowsOf(dots.data(), xres, yres);
}

// The tiny BDF font reports a line height of 4 and a name made of style, height and path. "AB"
// fills an 8 x 4 page, with A in columns 0 to 3 and B in columns 4 to 7.
TEST(FreetypeFont, BdfGlyphsToExactDots) {
    ScratchDir dir;
    const std::string path = dir.write("tiny.bdf", lgtest::TINY_BDF);
    Opened tiny(path);
    ASSERT_EQ(tiny.result, lg::FontOpen::Ok) << tiny.error;
    EXPECT_EQ(tiny.font.info.lineheight, 4);
    EXPECT_EQ(std::string(tiny.font.info.name), "Tiny Regular, 4 dots high: " + path);
    EXPECT_EQ(drawn(tiny.font, "AB", 8, 4),
              "03003300\n"
              "30303330\n"
              "33303300\n"
              "30300000\n");
    // Tiny has no é and no replacement character: é is drawn as its '?'.
    lg::Glyph glyph;
    // fontGlyph returns false for a code point the font lacks, here U+00E9.
    EXPECT_FALSE(lg::fontGlyph(tiny.font, 0xE9, glyph));
    // Widths add up glyph by glyph: A is 4, é drawn as '?' is 3, the space is 2 and B is 3, giving
    // 12. The length 5 counts the two bytes of é.
    EXPECT_EQ(lg::measureText(tiny.font, "A\xC3\xA9 B", 5), 4 + 3 + 2 + 3);
    EXPECT_EQ(drawn(tiny.font, "\xC3\xA9", 3, 4), "330\n003\n030\n000\n");
}

// Each case gives the expected status and the start of the message. Only that prefix is compared,
// so the NotFound message may go on to name whatever installed font is nearest.
TEST(FreetypeFont, RefusesWhatItCannotOpenSayingWhy) {
    ScratchDir dir;
    const std::string tiny = dir.write("tiny.bdf", lgtest::TINY_BDF);
    const std::string junk = dir.write("junk.ttf", "not a font");
    struct Case { std::string wanted; lg::FontOpen result; std::string error; };
    const Case cases[] = {
        {"No Such Family Anywhere:pixelsize=12", lg::FontOpen::NotFound,
         "no installed font is called \"No Such Family Anywhere\" (the nearest is "},
        {tiny + ":pixelsize=5", lg::FontOpen::NoSize, "Tiny has no size of 5 dots; its sizes are 4"},
        {"Terminus:pixelsize=13", lg::FontOpen::NoSize,
         "Terminus has no size of 13 dots; its sizes are 12, 14, 16, 18, 20, 22, 24, 28, 32"},
        {tiny + ":bold", lg::FontOpen::BadName, "\"" + tiny + ":bold\": after a font file only pixelsize=N may follow"},
        {dir.file("none.otb"), lg::FontOpen::NotFound, "no font file " + dir.file("none.otb")},
        {junk, lg::FontOpen::NotFont, junk + " is no font FreeType reads"},
        {"", lg::FontOpen::BadName, "an empty font name names no font"},
    };
    // A new Opened is made for each case, so every failing open is also closed before the next
    // case.
    for (const Case& c : cases) {
        Opened f(c.wanted);
        EXPECT_EQ(f.result, c.result) << c.wanted;
        EXPECT_EQ(std::string(f.error).substr(0, c.error.size()), c.error) << c.wanted;
        // No failure leaves a service in the font.
        EXPECT_EQ(f.font.service, nullptr) << c.wanted;
    }
}

// What the set-up installs: Terminus by default, bitmap fonts Debian hides from matching, and
// outline fonts in one-bit ink or grey levels.
TEST(FreetypeFont, InstalledFontsByPattern) {
    // DEFAULT_FONT must resolve to an installed Terminus that is 12 dots high.
    Opened terminus(lg::DEFAULT_FONT);
    ASSERT_EQ(terminus.result, lg::FontOpen::Ok) << terminus.error;
    EXPECT_EQ(terminus.font.info.lineheight, 12);
    EXPECT_NE(std::strstr(terminus.font.info.name, "Terminus"), nullptr) << terminus.font.info.name;

    Opened spleen("Spleen:pixelsize=8");
    ASSERT_EQ(spleen.result, lg::FontOpen::Ok) << spleen.error;
    EXPECT_NE(std::strstr(spleen.font.info.name, "spleen-5x8"), nullptr) << spleen.font.info.name;

    // The same outline face is opened twice: without levels the strip is one-bit ink, with levels
    // it is graded. "Wavy" at 9 dots only has to come out wider than 15 dots.
    for (bool levels : {false, true}) {
        Opened dejavu("DejaVu Sans:pixelsize=9", levels);
        ASSERT_EQ(dejavu.result, lg::FontOpen::Ok) << dejavu.error;
        lg::TextStrip strip;
        ASSERT_EQ(lg::drawTextStrip(dejavu.font, "Wavy", 4, strip), lg::TextDraw::Ok);
        EXPECT_EQ(strip.graded, levels);
        EXPECT_GT(strip.boxwidth, 15);
        lg::releaseTextStrip(strip);
    }
}

// The converter with the installed fonts, as `lumagrid-convert` runs it.
struct Converter {
    ScratchDir dir;
    // tiny is written while the Converter is built, so every test's folder starts with this one
    // file. FontAndColourFailuresExitOne relies on that.
    std::string tiny = dir.write("tiny.bdf", lgtest::TINY_BDF);
    // Runs the converter in-process with the FreeType service. textinput is where --text - reads
    // its lines from, as LinesFromStandardInputAreThePages shows.
    lgtest::ConvertRun run(std::vector<std::string> args, FILE* textinput = nullptr) {
        lg::ConvertSources sources;
        sources.fonts = SYSTEM;
        sources.textinput = textinput;
        return lgtest::runConverter(args, sources);
    }
    // The pages of a TXT file, one string each.
    std::vector<std::string> pages(const std::string& name) {
        std::vector<std::string> all;
        const std::string text = readAll(dir.file(name));
        // Pages are separated by a blank line. Each page keeps its own final newline (end + 1),
        // and the next search starts past the blank line. For "01\n\n23\n" the pages are "01\n"
        // and "23\n".
        for (size_t from = 0; from < text.size();) {
            size_t end = text.find("\n\n", from);
            end = end == std::string::npos ? text.size() : end + 1;
            all.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        return all;
    }
};

// AB is 7 dots wide and 4 high. So right and bottom alignment put it at column 1, row 1 of the 8 x
// 5 page. center and middle around 4,2 put it at the same column and row 0.
TEST(ConvertText, AlignedPagesOfTheBdfFont) {
    Converter c;
    struct Case { std::vector<std::string> options; const char* page; };
    const Case cases[] = {
        {{}, "03003300\n30303330\n33303300\n30300000\n00000000\n"},
        {{"--align", "right", "--valign", "bottom"}, "00000000\n00300330\n03030333\n03330330\n03030000\n"},
        {{"--align", "center", "--valign", "middle", "--at", "4,2"}, "00300330\n03030333\n03330330\n03030000\n00000000\n"},
        {{"--at=-2,3"}, "00000000\n00000000\n00000000\n00330000\n30333000\n"},
        {{"--color", "2", "--background", "1"}, "12112211\n21212221\n22212211\n21211111\n11111111\n"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = {"--size", "8x5", "--font", c.tiny, "--text", "AB", "--quiet"};
        args.insert(args.end(), k.options.begin(), k.options.end());
        args.push_back(c.dir.file("out.txt"));
        const lgtest::ConvertRun r = c.run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readAll(c.dir.file("out.txt")), k.page) << k.options.size();
    }
}

TEST(ConvertText, ScrollFromFirstToLastShowingPage) {
    Converter c;
    const lgtest::ConvertRun r = c.run(
        {"--size", "8x5", "--font", c.tiny, "--text", "A", "--scroll", "left", "--step", "2", c.dir.file("s.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without --quiet the converter prints each file it writes. All the scroll pages go into this
    // single TXT file.
    EXPECT_EQ(r.out, c.dir.file("s.txt") + "\n");
    // "A" is 4 dots wide: it enters 2 dots in and leaves with its last inked column.
    const std::vector<std::string> pages = c.pages("s.txt");
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages.front(), "00000003\n00000030\n00000033\n00000030\n00000000\n");
    EXPECT_EQ(pages.back(), "00000000\n30000000\n30000000\n30000000\n00000000\n");
    // Up, 3 dots per page: 5 + 4 rows in ceil(9 / 3) - 1 = 2 pages.
    ASSERT_EQ(c.run({"--size", "8x5", "--font", c.tiny, "--text", "A", "--scroll", "up", "--step", "3", "--quiet",
                     c.dir.file("u.txt")}).status, 0);
    EXPECT_EQ(c.pages("u.txt"), (std::vector<std::string>{"00000000\n00000000\n03000000\n30300000\n33300000\n",
                                                          "30300000\n33300000\n30300000\n00000000\n00000000\n"}));
    // Empty text has no inked column, so no page shows it, and the run ends with status 1 and this
    // message.
    const lgtest::ConvertRun none =
        c.run({"--size", "8x5", "--font", c.tiny, "--text", "", "--scroll", "left", c.dir.file("n.txt")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "lumagrid-convert: the text shows on no page\n");
}

// Each line of standard input becomes a page, whether it ends in CRLF or LF.
TEST(ConvertText, LinesFromStandardInputAreThePages) {
    Converter c;
    std::string lines = "AB\r\nB\n";
    FILE* in = fmemopen(lines.data(), lines.size(), "r");
    const lgtest::ConvertRun r = c.run({"--size", "8x5", "--font", c.tiny, "--text", "-", c.dir.file("p.pgm")}, in);
    std::fclose(in);
    ASSERT_EQ(r.status, 0) << r.err;
    // The output name gets a six-digit page number before its extension.
    EXPECT_EQ(r.out, c.dir.file("p000000.pgm") + "\n" + c.dir.file("p000001.pgm") + "\n");
    // The second page is converted back to TXT to read its dots: B alone at the top-left.
    ASSERT_EQ(c.run({"--size", "8x5", "--quiet", c.dir.file("p000001.pgm"), c.dir.file("b.txt")}).status, 0);
    EXPECT_EQ(readAll(c.dir.file("b.txt")), "33000000\n33300000\n33000000\n00000000\n00000000\n");
}

// A font written as DMDF types the same dots as the font itself.
TEST(ConvertText, DmdfFontRoundTrip) {
    // Each font is written out as DMDF, and then both the font and its DMDF file type the same
    // text at 1,1. The two TXT pages must match and must hold some ink, so two blank pages cannot
    // pass as a match.
    Converter c;
    for (const std::string& wanted : {c.tiny, std::string(lg::DEFAULT_FONT)}) {
        const lgtest::ConvertRun made = c.run({"--font", wanted, "--to", "dmdf-font", c.dir.file("made")});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out, c.dir.file("made.dmdf") + "\n");
        const std::string text = "AB? B, {Hello} ~0123";
        for (const std::string& font : {wanted, c.dir.file("made.dmdf")}) {
            const lgtest::ConvertRun r = c.run({"--size", "128x14", "--font", font, "--text", text, "--at", "1,1", "--quiet",
                                                c.dir.file(font == wanted ? "direct.txt" : "again.txt")});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        EXPECT_EQ(readAll(c.dir.file("again.txt")), readAll(c.dir.file("direct.txt"))) << wanted;
        EXPECT_NE(readAll(c.dir.file("direct.txt")).find('3'), std::string::npos);
    }
    // The tiny font's file: cells 4 x 4, 'A' as levels 0 and 4 in a record 4 wide.
    ASSERT_TRUE(c.run({"--font", c.tiny, "--to", "dmdf-font", "--quiet", c.dir.file("tiny.dmdf")}).status == 0);
    const std::string tiny = readAll(c.dir.file("tiny.dmdf"));
    EXPECT_EQ(tiny.substr(8, 3), std::string("\x04\x00\x04", 3));
    const std::string expectedA("\x04\x00" "\x00\x04\x00\x00" "\x04\x00\x04\x00" "\x04\x04\x04\x00" "\x04\x00\x04\x00", 18);
    EXPECT_NE(tiny.find(expectedA), std::string::npos);
    // --show-font prints the same name line that BdfGlyphsToExactDots reads from the opened font.
    EXPECT_EQ(c.run({"--font", c.tiny, "--show-font"}).out, "Tiny Regular, 4 dots high: " + c.tiny + "\n");
}

// Each case must exit with 1, start its message with the program name and print nothing on
// standard output. The colour cases show that this display's colours run from 0 to 3.
TEST(ConvertText, FontAndColourFailuresExitOne) {
    Converter c;
    struct Case { std::vector<std::string> args; std::string err; };
    const Case cases[] = {
        {{"--font", "No Such Family Anywhere", "--text", "A", c.dir.file("o.gif")},
         "lumagrid-convert: no installed font is called \"No Such Family Anywhere\""},
        {{"--font", c.tiny + ":pixelsize=7", "--to", "dmdf-font", c.dir.file("o.dmdf")},
         "lumagrid-convert: Tiny has no size of 7 dots; its sizes are 4\n"},
        {{"--text", "A", "--color", "4", c.dir.file("o.gif")},
         "lumagrid-convert: --color 4 is not a colour of this display (0 to 3)\n"},
        {{"--text", "A", "--background", "9", c.dir.file("o.gif")},
         "lumagrid-convert: --background 9 is not a colour of this display (0 to 3)\n"},
        {{"--font", c.tiny, "--text", "A", "--last", "2", c.dir.file("o.gif")},
         "lumagrid-convert: the text makes 1 page; --first and --last must lie within\n"},
    };
    for (const Case& k : cases) {
        const lgtest::ConvertRun r = c.run(k.args);
        EXPECT_EQ(r.status, 1) << k.err;
        EXPECT_EQ(r.err.substr(0, k.err.size()), k.err);
        EXPECT_TRUE(r.out.empty());
    }
    // None of the failing runs leaves a file behind: only the font written by Converter remains in
    // the folder.
    EXPECT_EQ(c.dir.names(), std::vector<std::string>{"tiny.bdf"});
}

}  // namespace
