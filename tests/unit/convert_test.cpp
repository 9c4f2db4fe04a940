/*
 * Drives the command-line converter in-process through runConverter and checks its exit status,
 * stdout, stderr and the files it leaves. The convert helper creates a Lumagrid holder only so
 * that a FakeDecoder can attach a picture source to it, and it hands one FakePanel's service to
 * both live outputs. Most tests read the written files back, through readGif or the converter
 * itself, to check round trips. Usage errors must exit 2 with the usage text. Input and output
 * failures exit 1 with one line on stderr. A successful run prints each written path unless
 * --quiet is given.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/convert.h"
#include "convert_runner.h"
#include "fake_panel.h"
#include "display/panel_image.h"
#include "file_test_support.h"
#include "formats/dmdf.h"
#include "formats/gif.h"

namespace {

using lgtest::FakeDecoder;
using lgtest::readAll;
using lgtest::ScratchDir;

using Result = lgtest::ConvertRun;

// Runs the converter in-process as `lumagrid-convert args...`, pictures from decoder, --play
// on panel (as both outputs).
Result convert(const std::vector<std::string>& args, FakeDecoder* decoder = nullptr, lgtest::FakePanel* panel = nullptr) {
    // A fresh holder is built on each call. The decoder attaches to it before its picture source
    // is copied into the sources, so the attach has to come first.
    lg::Lumagrid holder;
    if (decoder) decoder->attach(holder);
    lg::ConvertSources sources;
    sources.picture = holder.picture;
    // One panel serves both the zedmd and the ddp output, so whichever kind --output names, the
    // frames reach the same fake.
    if (panel) sources.zedmd = sources.ddp = panel->service();
    return lgtest::runConverter(args, sources);
}

// Gives the text up to its first newline, or all of it when there is none: find returns npos and
// substr stops at the end.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Three pages of 3 x 2 dots. Each row is a line of level digits, and an empty line ends a page.
const std::string THREE_PAGES = "012\n210\n\n000\n111\n\n333\n321\n";

TEST(Convert, HelpListsEveryOption) {
    const Result r = convert({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firstLine(r.out), "Usage: lumagrid-convert [OPTIONS] INPUT OUTPUT");
    // Each option must appear with its value placeholder somewhere in the help, and so must the
    // dmdf-font format name.
    for (const char* option : {"--size WxH", "--colors N", "--darkest P", "--stencil S", "--load KIND", "--dither MODE",
                               "--fit MODE", "--to FORMAT", "--stencil-mode", "--scheme D,C", "--delay MS", "--first N",
                               "--last M", "--text TEXT", "--font FONT", "--show-font", "--text-levels", "--align H",
                               "--valign V", "--at X,Y", "--color INDEX", "--background INDEX", "--scroll DIR",
                               "--step N", "--play", "--output DEVICE", "--loop N", "--panel-fit MODE",
                               "--panel-brightness N", "--quiet", "--version", "dmdf-font"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // The help must say that outputs are replaced, the behaviour
    // PagesOfATxtPictureGiveNumberedFiles checks on a real file.
    EXPECT_NE(r.out.find("replaced without asking"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
    const Result version = convert({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind starting at position 0 returns 0 only when the text begins with the prefix, so this
    // pins the start of the version line and nothing more.
    EXPECT_EQ(version.out.rfind("lumagrid-convert 0.", 0), 0u) << version.out;
}

TEST(Convert, UsageErrorsExitTwoWithTheUsage) {
    struct Case { std::vector<std::string> args; const char* message; };
    // Each case pairs its arguments with the first line expected on stderr, after the
    // lumagrid-convert: prefix.
    const Case cases[] = {
        {{}, "expected INPUT and OUTPUT"},
        {{"a.txt"}, "expected INPUT and OUTPUT"},
        {{"--fast", "a.txt", "b.pgm"}, "unknown option --fast"},
        {{"--size", "128", "a.txt", "b.pgm"}, "bad value for --size: \"128\""},
        {{"--size=12x-3", "a.txt", "b.pgm"}, "bad value for --size: \"12x-3\""},
        {{"--colors", "a.txt", "b.pgm"}, "bad value for --colors: \"a.txt\""},
        {{"a.txt", "b.pgm", "--dither"}, "--dither needs a value MODE"},
        {{"--dither", "floyd", "a.txt", "b.pgm"}, "bad value for --dither: \"floyd\""},
        {{"--fit", "fill", "a.txt", "b.pgm"}, "bad value for --fit: \"fill\""},
        {{"--to", "jpeg", "a.txt", "b.pgm"}, "bad value for --to: \"jpeg\""},
        {{"--delay", "0", "a.txt", "b.gif"}, "bad value for --delay: \"0\" (1 to 655350 ms)"},
        {{"--delay=655351", "a.txt", "b.gif"}, "bad value for --delay: \"655351\" (1 to 655350 ms)"},
        {{"--quiet=yes", "a.txt", "b.pgm"}, "--quiet takes no value"},
        {{"--scheme", "4,0", "a.txt", "b.pgm"}, "bad value for --scheme: \"4,0\" (two numbers 0 to 3)"},
        {{"--first", "0", "a.txt", "b.pgm"}, "bad value for --first: \"0\" (pages count from 1)"},
        {{"--first", "3", "--last", "2", "a.txt", "b.pgm"}, "--first is after --last"},
        {{"a.txt", "b.jpg"}, "cannot tell the format from the ending of b.jpg; use --to"},
        {{"--size", "0x32", "a.txt", "b.pgm"}, "the display needs at least 1 x 1 dots (x and y must be 1 or more)"},
        {{"--colors", "0", "a.txt", "b.pgm"}, "the display needs at least 1 colour (c must be 1 or more)"},
        // Typing text: OUTPUT alone, and the text's options only with --text.
        {{"--text", "HI"}, "expected OUTPUT after --text"},
        {{"--text", "HI", "a.txt", "b.pgm"}, "expected OUTPUT after --text"},
        {{"--to", "dmdf-font", "a.txt", "b.dmdf"}, "expected OUTPUT"},
        {{"--text", "HI", "--to", "dmdf-font", "b.dmdf"}, "--text and --to dmdf-font do not go together"},
        {{"--align", "center", "a.txt", "b.pgm"}, "--align needs --text"},
        {{"--scroll", "left", "--to", "dmdf-font", "b.dmdf"}, "--scroll needs --text"},
        {{"--font", "Terminus", "a.txt", "b.pgm"}, "--font needs --text, --to dmdf-font or --show-font"},
        {{"--show-font", "b.pgm"}, "--show-font takes no INPUT, OUTPUT, --text or --play"},
        {{"--text", "HI", "--step", "2", "b.gif"}, "--step needs --scroll"},
        {{"--text", "HI", "--align", "middle", "b.gif"}, "bad value for --align: \"middle\""},
        {{"--text", "HI", "--at", "3", "b.gif"}, "bad value for --at: \"3\" (two whole numbers)"},
        {{"--text", "HI", "--at", "1,-x", "b.gif"}, "bad value for --at: \"1,-x\" (two whole numbers)"},
        {{"--text", "HI", "--scroll", "left", "--step", "0", "b.gif"}, "bad value for --step: \"0\" (1 or more dots)"},
        {{"--text", "HI", "--color", "-1", "b.gif"}, "bad value for --color: \"-1\""},
        {{"--play", "a.txt"}, "--play needs --output"},
        {{"--output", "ddp:wled", "a.txt", "b.pgm"}, "--output goes with --play"},
        {{"--play", "--output", "ddp:wled", "a.txt", "b.pgm"}, "with --play, give INPUT alone"},
        {{"--play", "--output", "ddp:wled", "--panel-brightness", "3", "a.txt"},
         "--panel-brightness needs a zedmd output (DDP has no brightness)"},
        {{"--play", "--output", "zedmd:", "a.txt"}, "bad value for --output: \"zedmd:\" (zedmd, zedmd:PORT or ddp:HOST[:PORT])"},
        {{"--play", "--output", "zedmd", "--loop", "-1", "a.txt"}, "bad value for --loop: \"-1\" (a count, 0 for ever)"},
        {{"--play", "--output", "ddp:wled", "--text", "HI", "b.gif"}, "with --play and --text, give no INPUT or OUTPUT"},
        {{"--play", "--output", "ddp:wled", "--to", "dmdf-font"}, "--play and --to dmdf-font do not go together"},
    };
    for (const Case& c : cases) {
        // Each case runs with no decoder and no panel. The usage must follow the message somewhere
        // on stderr, and nothing may reach stdout.
        const Result r = convert(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(firstLine(r.err), std::string("lumagrid-convert: ") + c.message);
        EXPECT_NE(r.err.find("Usage: lumagrid-convert"), std::string::npos) << c.message;
        EXPECT_TRUE(r.out.empty()) << c.message;
    }
}

TEST(Convert, PagesOfATxtPictureGiveNumberedFiles) {
    ScratchDir dir;
    lgtest::writeAll(dir.file("in.txt"), THREE_PAGES);
    lgtest::writeAll(dir.file("out000001.pgm"), "replaced without a question, as cp does");
    // Several pages written as PGM get numbered files, with six digits counting from 0 before the
    // ending. The existing out000001.pgm is overwritten without a prompt.
    const Result r = convert({"--size", "3x2", "--to", "pgm-linear", dir.file("in.txt"), dir.file("out.pgm")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("out000000.pgm") + "\n" + dir.file("out000001.pgm") + "\n" + dir.file("out000002.pgm") + "\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.txt", "out000000.pgm", "out000001.pgm", "out000002.pgm"}));
    // pgm-linear spreads the four levels over 0..255, so levels 3, 2 and 1 read 255, 170 and 85
    // (255 * level / 3, for example 255 * 2 / 3 = 170).
    EXPECT_EQ(readAll(dir.file("out000002.pgm")), "P2\n# CREATOR: Lumagrid\n3 2\n255\n255\n255\n255\n255\n170\n85\n");
    EXPECT_EQ(readAll(dir.file("out000001.pgm")), "P2\n# CREATOR: Lumagrid\n3 2\n255\n0\n0\n0\n85\n85\n85\n");

    // --first and --last count from 1 and keep both ends, so 2..3 picks the last two pages.
    // Options are accepted both spaced and in the = form, and --quiet silences the path list.
    const Result some = convert({"--size=3x2", "--first", "2", "--last=3", "--quiet", dir.file("in.txt"), dir.file("back.txt")});
    ASSERT_EQ(some.status, 0) << some.err;
    EXPECT_TRUE(some.out.empty());
    EXPECT_EQ(readAll(dir.file("back.txt")), "000\n111\n\n333\n321\n");
}

// A range leaves as one looping GIF, by the output's ending or --to, and loads back.
TEST(Convert, RangeLeavesAsOneGifThatLoadsBack) {
    ScratchDir dir;
    lgtest::writeAll(dir.file("in.txt"), THREE_PAGES);
    // With only --first given, the range runs to the last page. Pages 2 and 3 become the GIF's two
    // frames, each with the 40 ms delay.
    const Result r = convert({"--size", "3x2", "--first", "2", "--delay", "40", dir.file("in.txt"), dir.file("out.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("out.gif") + "\n");
    lg::GifAnimation gif;
    ASSERT_EQ(lg::readGif(dir.file("out.gif").c_str(), gif), lg::GifResult::Ok);
    EXPECT_EQ(gif.screenwidth, 3u);
    ASSERT_EQ(gif.framecount, 2u);
    EXPECT_EQ(gif.frames[0].delayms, 40u);
    EXPECT_EQ(gif.frames[1].delayms, 40u);
    // The frames that readGif allocated are freed here, so the same gif object can be reused for
    // the preview below.
    lg::releaseGif(gif);
    // Loading the GIF back at 3x2 gives the same two pages as TXT, so its colours map back onto
    // the levels they came from.
    ASSERT_EQ(convert({"--size", "3x2", "--quiet", dir.file("out.gif"), dir.file("back.txt")}).status, 0);
    EXPECT_EQ(readAll(dir.file("back.txt")), "000\n111\n\n333\n321\n");

    // gif-preview turns 3 x 2 dots into a 12 x 8 image, four pixels a side per dot. It adds .gif
    // to a name typed without an ending and takes all three pages when no range is given.
    ASSERT_EQ(convert({"--size", "3x2", "--quiet", "--to", "gif-preview", dir.file("in.txt"), dir.file("preview")}).status, 0);
    ASSERT_EQ(lg::readGif(dir.file("preview.gif").c_str(), gif), lg::GifResult::Ok);
    EXPECT_EQ(gif.screenwidth, 12u);
    EXPECT_EQ(gif.screenheight, 8u);
    EXPECT_EQ(gif.framecount, 3u);
    lg::releaseGif(gif);
    // No numbered or stray file is left beside the named outputs.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"back.txt", "in.txt", "out.gif", "preview.gif"}));
}

// Every TXT picture written reads back to the same pages: one character per dot for every
// level a TXT picture holds (79: '0' to '~'); beyond, the save refuses and writes nothing.
TEST(Convert, TxtPicturesOfEveryLevelReadBackToTheSamePages) {
    for (int levels : {2, 4, 10, 11, 16, 79}) {
        ScratchDir dir;
        // Two pages of `levels` x 2 dots: every level in every row, each row in another order.
        std::string pages;
        for (int row = 0; row < 4; ++row) {
            // The empty line written before row 2 ends the first page, giving two pages of two
            // rows.
            if (row == 2) pages += "\n";
            // Even rows run upward from x + row and odd rows run downward, so each row holds every
            // level once. For 4 levels the rows are 0123, 3210, 2301 and 3210.
            for (int x = 0; x < levels; ++x) pages += char('0' + (row % 2 ? levels - 1 - x : x + row) % levels);
            pages += "\n";
        }
        lgtest::writeAll(dir.file("in.txt"), pages);
        const std::string size = std::to_string(levels) + "x2", colours = std::to_string(levels);
        // The display is one row of every level wide, with exactly as many colours as there are
        // levels.
        const Result r = convert({"--size", size, "--colors", colours, "--quiet", dir.file("in.txt"), dir.file("out.txt")});
        ASSERT_EQ(r.status, 0) << levels << ": " << r.err;
        // The pages read from the file were written back as they were read.
        EXPECT_EQ(readAll(dir.file("out.txt")), pages) << levels << " levels";
    }
    for (int levels : {80, 256}) {
        ScratchDir dir;
        // The input uses only levels 0 to 9, so it loads at either count, and the failure can only
        // come from the save.
        lgtest::writeAll(dir.file("in.txt"), "01234\n56789\n");
        const Result r = convert({"--size", "5x2", "--colors", std::to_string(levels), dir.file("in.txt"), dir.file("out.txt")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Save: A TXT picture holds at most 79 levels; this display has " + std::to_string(levels) + "\n");
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.txt"});
    }
}

TEST(Convert, NameTypedWithoutExtensionGetsTheFormatsOwn) {
    ScratchDir dir;
    lgtest::writeAll(dir.file("in.txt"), "12\n");
    // dmdf-sheet adds .dmdf and txt adds .txt when the name has no ending.
    ASSERT_EQ(convert({"--size", "2x1", "--to", "dmdf-sheet", "--quiet", dir.file("in.txt"), dir.file("font")}).status, 0);
    ASSERT_EQ(convert({"--size", "2x1", "--to", "txt", "--quiet", dir.file("in.txt"), dir.file("copy")}).status, 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"copy.txt", "font.dmdf", "in.txt"}));
    EXPECT_EQ(readAll(dir.file("copy.txt")), "12\n");
}

TEST(Convert, InputAndOutputFailuresExitOne) {
    ScratchDir dir;
    lgtest::writeAll(dir.file("in.txt"), THREE_PAGES);
    // A binary P5 header; the loader reports it as not being a plain P2 file.
    lgtest::writeAll(dir.file("bad.pgm"), "P5\n3 2\n255\n");
    // An eight-byte file that the loader reports as a DMDF font whose header is wrong.
    lgtest::writeAll(dir.file("bad.dmdf"), "FPDMDFNT");
    FakeDecoder small;
    // The decoded picture is 127 x 32, one column short of the 128 x 32 display its case asks for.
    small.fill(127, 32, 0);
    FakeDecoder broken;
    // This decoder fails on every file, which the --load picture case needs.
    broken.decodable = false;
    lgtest::writeAll(dir.file("p.bmp"), "x");
    // Two rows of 256 dots, one more than the 255 a DMDF glyph may be wide.
    lgtest::writeAll(dir.file("wide.txt"), std::string(256, '0') + "\n" + std::string(256, '0') + "\n");
    const std::string in = dir.file("in.txt"), out = dir.file("o.pgm");
    struct Case { std::vector<std::string> args; FakeDecoder* decoder; std::string message; };
    const Case cases[] = {
        {{dir.file("none.txt"), out}, nullptr,
         "lumagrid-convert: cannot open " + dir.file("none.txt") + ": No such file or directory"},
        {{dir.path.string(), out}, nullptr, "lumagrid-convert: " + dir.path.string() + " is a folder"},
        {{dir.file("bad.pgm"), out}, nullptr, "LoadPic: " + dir.file("bad.pgm") + " is not a plain (P2) PGM file"},
        {{dir.file("bad.dmdf"), out}, nullptr, "LoadPic: " + dir.file("bad.dmdf") + " is not a DMDF font (its header is wrong)"},
        {{"--size", "128x32", dir.file("p.bmp"), out}, &small,
         "LoadPic: Resolution does not match the DMD, please change resolution via command line options"},
        {{"--load", "picture", in, out}, &broken, "LoadPic: " + in + " is not a picture this program can read"},
        {{"--first", "4", in, out}, nullptr,
         "lumagrid-convert: " + in + " holds 3 pages; --first and --last must lie within"},
        {{in, dir.file("gone/o.pgm")}, nullptr, "Save: Could not write " + dir.file("gone/o000000.pgm")},
        {{"--size", "256x2", dir.file("wide.txt"), dir.file("f.dmdf")}, nullptr,
         "Save: DMDF fonts hold at most 255 x 255 dots per glyph"},
        {{"--size", "4x2", in, out}, nullptr,
         "LoadPic: " + in + " is not a TXT picture of this display: line 1 holds 3 of the 4 dots of a row"},
        {{"--load", "animation", in, out}, nullptr, "UhOh!: " + in + " cannot be opened as a video"},
    };
    for (const Case& c : cases) {
        // Each case gets --size 3x2 first. A later --size in the case, as in the 128x32, 256x2 and
        // 4x2 cases, overrides it, as their messages show.
        std::vector<std::string> args = {"--size", "3x2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = convert(args, c.decoder);
        EXPECT_EQ(r.status, 1) << c.message;
        // The message must be all of stderr. Its prefix names the stage that failed: the converter
        // itself, LoadPic, Save or UhOh!.
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_TRUE(r.out.empty()) << c.message;
    }
    // No failing case leaves an output behind, whole or partial.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"bad.dmdf", "bad.pgm", "in.txt", "p.bmp", "wide.txt"}));
}

TEST(Convert, PlayShowsTheRangeOnThePanelAtThePagePace) {
    ScratchDir dir;
    lgtest::writeAll(dir.file("in.txt"), THREE_PAGES);
    // What the panel must show: pages 2 and 3 in the orange tint (scheme 1), twice.
    lgtest::App model(lgtest::settings(3, 2));
    std::vector<std::vector<uint8_t>> expected;
    for (const char* page : {"000111", "333321"}) {
        // Each digit is written straight into the model's current page as a level.
        for (int i = 0; i < 6; ++i) lg::currentDots(model->store)[i] = uint8_t(page[i] - '0');
        std::vector<uint8_t> rgb(18);
        // Built under scheme 1, Scale fit and a 3 x 2 target: three bytes per dot, 18 for the six
        // dots.
        lg::buildPanelImage(model->palette, 1, lg::currentDots(model->store), 3, 2, lg::PanelFit::Scale, {3, 2}, rgb.data());
        expected.push_back(rgb);
    }
    lgtest::FakePanel panel;
    // In --scheme D,C the second number, 1, is the scheme the expected frames use. --loop 2 plays
    // pages 2 and 3 twice, one page every 60 ms.
    const Result r = convert({"--size", "3x2", "--play", "--output", "ddp:wled.local", "--first", "2", "--scheme", "3,1",
                              "--delay", "60", "--loop", "2", dir.file("in.txt")},
                             nullptr, &panel);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // The sender takes the newest page: on a busy machine one can be skipped, never reordered.
    const auto pages = panel.pages();
    ASSERT_FALSE(pages.empty());
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(pages[i] == expected[0] || pages[i] == expected[1]) << i;
    EXPECT_EQ(pages.back(), expected[1]) << "the last page is shown before the end";
    // Two loops of two pages make at most four sends, and fewer are allowed when a page is
    // skipped.
    EXPECT_LE(pages.size(), 4u);
    // The fake must see exactly one close at the end of the run.
    EXPECT_EQ(panel.lockedCloses(), 1);

    // A panel that cannot be opened, or that goes away, is one line on stderr and status 1.
    lgtest::FakePanel missing;
    // The fake's open-failure text must reach stderr unchanged behind the Live Output prefix.
    missing.openFailure = "no ZeDMD answered on /dev/ttyUSB0 within a second";
    const Result none = convert({"--size", "3x2", "--play", "--output", "zedmd", dir.file("in.txt")}, nullptr, &missing);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "Live Output: no ZeDMD answered on /dev/ttyUSB0 within a second\n");
    lgtest::FakePanel gone;
    // failAtSend makes the fake fail while sending. That failure must end the run with status 1
    // and a single Live Output line.
    gone.failAtSend = 2;
    const Result stopped =
        convert({"--size", "3x2", "--play", "--output", "zedmd", "--delay", "30", dir.file("in.txt")}, nullptr, &gone);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err, "Live Output: gone\n");
}

std::string font(uint8_t w, uint8_t h) {
    uint8_t header[lg::DMDF_HEADER_SIZE];
    // The header comes from the library for w x h cells. Then come 95 glyphs, each two bytes (w,
    // then 0) followed by w * h bytes of value 4.
    lg::buildDmdfHeader(w, h, header);
    std::string bytes(reinterpret_cast<char*>(header), sizeof header);
    for (int g = 0; g < 95; ++g) bytes += std::string{char(w), 0} + std::string(size_t(w) * h, 4);
    return bytes;
}

// A font whose cells have the display's size is an animation; any other is a sheet.
TEST(Convert, FontsOfTheDisplaysSizeAreAnimations) {
    ScratchDir dir;
    lgtest::writeAll(dir.file("full.dmdf"), font(3, 2));
    lgtest::writeAll(dir.file("sheet.DMDF"), font(1, 1));
    const Result full = convert({"--size", "3x2", "--quiet", dir.file("full.dmdf"), dir.file("all.txt")});
    ASSERT_EQ(full.status, 0) << full.err;
    std::string pages;
    // Each glyph of the 3 x 2 font becomes one page with every dot at level 3, and the pages are
    // separated by empty lines.
    for (int g = 0; g < 95; ++g) pages += std::string(g ? "\n" : "") + "333\n333\n";
    EXPECT_EQ(readAll(dir.file("all.txt")), pages);
    // Endings count in any case: a sheet named .DMDF is read as one.
    const Result sheet = convert({"--size", "3x2", "--quiet", dir.file("sheet.DMDF"), dir.file("o.txt")});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    // A 1 x 1 sheet of 95 glyphs still yields a single 3 x 2 page.
    EXPECT_EQ(readAll(dir.file("o.txt")), "333\n333\n");
}

TEST(Convert, PicturesThroughTheDecoderWithDithering) {
    ScratchDir dir;
    lgtest::writeAll(dir.file("grey.bmp"), "x");
    FakeDecoder grey;
    // A flat grey of 51 in each channel, packed as 0x333333.
    grey.fill(8, 8, 51 * 0x010101u);
    const Result r = convert({"--size", "8x8", "--dither", "ordered", "--quiet", dir.file("grey.bmp"), dir.file("o.txt")}, &grey);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (int y = 0; y < 8; ++y) {
        // Ordered dithering of this grey gives level 1 wherever the Bayer entry is at least 48 and
        // level 0 elsewhere, so the expected text follows the matrix.
        for (int x = 0; x < 8; ++x) expected += lg::BAYER[y][x] >= 48 ? '1' : '0';
        expected += '\n';
    }
    EXPECT_EQ(readAll(dir.file("o.txt")), expected);
}

}  // namespace
