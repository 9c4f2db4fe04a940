#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/palette.h"
#include "core/resample.h"
#include "file_test_support.h"
#include "formats/dmdf.h"
#include "commands/export.h"
#include "commands/fitting.h"
#include "commands/import.h"
#include "pages/page_store.h"
#include "pages/undo.h"

namespace {

using lg::DitherMode;
using lg::ImportResult;
using lgtest::App;
using lgtest::FakeDecoder;
using lgtest::FakeDialogs;
using lgtest::ScratchDir;
using lgtest::settings;
using Bytes = std::vector<uint8_t>;

const char* const WRONG_SIZE =
    "Resolution does not match the DMD, please change resolution via command line options";

struct Import {
    App app;
    FakeDialogs dialogs;
    FakeDecoder decoder;
    ScratchDir dir;
    explicit Import(const lg::Settings& s = lg::Settings{}) : app(s) {
        dialogs.attach(app);
        decoder.attach(app);
    }
    std::string put(const std::string& name, const std::string& bytes) {
        lgtest::writeAll(dir.file(name), bytes);
        return dir.file(name);
    }
    ImportResult picture(const std::string& name, DitherMode mode = DitherMode::None) {
        dialogs.openPath = dir.file(name);
        return lg::importPicture(app, mode);
    }
    ImportResult txt(const std::string& name) {
        dialogs.openPath = dir.file(name);
        return lg::importTxtPicture(app);
    }
    int32_t undopos(int32_t p) { return app->store.pages[p].history.undopos; }
    void fillPage(int32_t p, uint8_t v) { std::fill(app.dots(p), app.dots(p) + app->store.pagesize, v); }
};

std::string dmdf(uint8_t w, uint8_t h) {
    uint8_t bytes[lg::DMDF_HEADER_SIZE];
    lg::buildDmdfHeader(w, h, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

TEST(ImportPicture, DecodedPictureOfTheDisplaysSizeReplacesThePage) {
    Import im;
    im.decoder.fill(128, 32, 0x00000000);
    for (size_t i = 0; i < im.decoder.pixels.size(); ++i) im.decoder.pixels[i] = uint32_t(i % 256) * 0x010101u;
    im.decoder.pixels[5] = 0xFFFFFFFF;  // unreadable: the stencil colour's luminance (84)
    ASSERT_EQ(im.picture("p.png"), ImportResult::Loaded);
    const auto& offered = im.dialogs.labelsAndPatterns;
    ASSERT_GE(offered.size(), 5u);
    EXPECT_EQ(std::vector(offered.begin(), offered.begin() + 5),
              (std::vector<std::pair<std::string, std::string>>{
                  {"All", "*.*"}, {"PGM", "*.pgm"}, {"DMDF", "*.dmdf"}, {"PNG", "*.png"}, {"JPEG", "*.jpg;*.jpeg"}}));
    for (size_t i = 0; i < 4096; ++i) {
        const uint32_t expected = i == 5 ? 1 : lg::quantize(im.app->palette, int32_t(i % 256));
        ASSERT_EQ(im.app.dots(0)[i], expected) << i;
    }
    EXPECT_EQ(im.undopos(0), 0);
    EXPECT_EQ(im.decoder.live, 0);
}

TEST(ImportPicture, WrongSizeShowsTheBoxAndChangesNothing) {
    Import im;
    im.fillPage(0, 2);
    for (auto [w, h] : {std::pair{127, 32}, std::pair{128, 33}}) {
        im.decoder.fill(w, h, 0x00FFFFFF);
        EXPECT_EQ(im.picture("p.png"), ImportResult::WrongSize);
        EXPECT_EQ(im.dialogs.errors.back(), (std::pair<std::string, std::string>{"LoadPic", WRONG_SIZE}));
    }
    EXPECT_EQ(im.app.page(0), Bytes(4096, 2));
    EXPECT_EQ(im.undopos(0), -1);
    EXPECT_EQ(im.decoder.live, 0);
    EXPECT_TRUE(im.decoder.loaded.empty());  // refused by its header, never decoded

    // A file the decoder cannot read says so; a cancelled dialog says nothing.
    im.decoder.decodable = false;
    EXPECT_EQ(im.picture("p.png"), ImportResult::NotPicture);
    EXPECT_EQ(im.dialogs.errors.back().second, im.dir.file("p.png") + " is not a picture this program can read");
    im.dialogs.openPath.clear();
    EXPECT_EQ(lg::importPicture(im.app, DitherMode::None), ImportResult::Cancelled);
    EXPECT_EQ(im.undopos(0), -1);
    EXPECT_EQ(im.dialogs.errors.size(), 3u);
}

// An 8 x 4 picture, black on the left half and white on the right, onto 4 x 2 dots: the fit
// mode comes from the settings unless the dialog's choice changes it; the picture is asked
// for upright and within the limit.
TEST(ImportPicture, PictureOfAnotherSizeIsFitted) {
    Import im(settings(4, 2));
    im.decoder.fill(8, 4, 0x00FFFFFF);
    for (size_t i = 0; i < im.decoder.pixels.size(); ++i)
        if (i % 8 < 4) im.decoder.pixels[i] = 0;
    im.app->settings.fit = lg::FitMode::Stretch;
    ASSERT_EQ(im.picture("p.png"), ImportResult::Loaded);
    EXPECT_EQ(im.app.page(0), (Bytes{0, 0, 3, 3, 0, 0, 3, 3}));
    EXPECT_EQ(im.dialogs.fitOffered, lg::FitMode::Stretch);
    ASSERT_EQ(im.decoder.requests.size(), 1u);
    EXPECT_TRUE(im.decoder.requests[0].upright);
    EXPECT_EQ(im.decoder.requests[0].maxpixels, lg::FIT_MAX_PIXELS);
    EXPECT_EQ(im.undopos(0), 0);

    // Chosen in the dialog: a 2 x 2 white square contained in 4 x 2, bars left and right.
    im.decoder.fill(2, 2, 0x00FFFFFF);
    im.dialogs.fitChosen = lg::FitMode::Contain;
    ASSERT_EQ(im.picture("p.png"), ImportResult::Loaded);
    EXPECT_EQ(im.app.page(0), (Bytes{0, 3, 3, 0, 0, 3, 3, 0}));
    EXPECT_EQ(im.decoder.live, 0);

    // A TXT picture is never fitted: its dialog offers no mode.
    im.put("t.txt", "0123\n3210\n");
    ASSERT_EQ(im.txt("t.txt"), ImportResult::Loaded);
    EXPECT_EQ(im.dialogs.fitOffered, std::nullopt);
}

// Beyond the limit and not reducible enough: refused with its size, nothing decoded or changed.
TEST(ImportPicture, PictureTooLargeToFitIsRefusedUndecoded) {
    Import im(settings(4, 2));
    im.app->settings.fit = lg::FitMode::Cover;
    im.decoder.width = im.decoder.height = 20000;  // no pixels: reading one would fail the test
    ASSERT_EQ(im.picture("big.png"), ImportResult::TooLarge);
    EXPECT_EQ(im.dialogs.errors.back(),
              (std::pair<std::string, std::string>{"LoadPic", im.dir.file("big.png") +
                                                                  " is too large to be fitted to the display: its 20000 x "
                                                                  "20000 pixels are more than the 33554432 a fitted "
                                                                  "source may have"}));
    EXPECT_TRUE(im.decoder.loaded.empty());
    EXPECT_EQ(im.undopos(0), -1);

}

// The reader follows the path's last characters in any case, dot or no dot.
TEST(ImportPicture, ReaderChosenByTheEndOfThePath) {
    struct Case { const char* name; bool decoder; };
    const Case cases[] = {{"a.pgm", false}, {"a.PGM", false}, {"apgm", false},  {"a.dmdf", false},
                          {"axdmdf", false}, {"a.DMDF", false}, {"a.png", true}, {"a.pgm.png", true}};
    for (const Case& c : cases) {
        Import im(settings(2, 1));
        im.decoder.fill(2, 1, 0x00FFFFFF);
        const std::string name = c.name;
        const bool pgm = name.ends_with("pgm") || name.ends_with("PGM");
        im.put(name, pgm ? "P2 2 1 255 255 255" : dmdf(1, 1) + std::string{1, 0, 4, 1, 0, 4});
        EXPECT_EQ(im.picture(name), ImportResult::Loaded) << name;
        EXPECT_EQ(im.decoder.loaded.size(), c.decoder ? 1u : 0u) << name;
        EXPECT_EQ(im.app.page(0), Bytes(2, 3)) << name;
    }
}

// A still picture is frame 0 of the ordered pattern.
TEST(ImportPicture, OrderedDitheringAsFrameZero) {
    Import im(settings(8, 8));
    im.decoder.fill(8, 8, 51 * 0x010101u);
    ASSERT_EQ(im.picture("grey.bmp", DitherMode::Ordered), ImportResult::Loaded);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(im.app.dots(0)[i], lg::BAYER[i / 8][i % 8] >= 48 ? 1 : 0) << i;
}

TEST(ImportPgm, SamplesStandAsTheyAreMissingOnesAreZero) {
    Import im(settings(3, 2));
    im.put("a.pgm", "P2\n# made by hand\n3 2\n# maximum\n15\n300 -5 127\n212");
    ASSERT_EQ(im.picture("a.pgm"), ImportResult::Loaded);
    EXPECT_EQ(im.app.page(0), (Bytes{3, 0, 2, 3, 0, 0}));
    EXPECT_EQ(im.undopos(0), 0);
}

TEST(ImportPgm, NotAPlainGraymapChangesNothing) {
    Import im(settings(3, 2));
    im.fillPage(0, 1);
    for (const char* bytes : {"P5\n3 2\n255\n", "P2\n3 2\n", "hello", ""}) {
        im.put("b.pgm", bytes);
        EXPECT_EQ(im.picture("b.pgm"), ImportResult::NotPgm) << bytes;
    }
    EXPECT_EQ(im.picture("missing.pgm"), ImportResult::CannotOpen);
    EXPECT_EQ(im.app.page(0), Bytes(6, 1));
    EXPECT_EQ(im.undopos(0), -1);
}

// A PGM file of another size is refused with the size box before its samples are read, or
// fitted like any picture; too large a one is refused with its size.
TEST(ImportPgm, AnotherSizeIsRefusedOrFitted) {
    Import im(settings(2, 1));
    im.fillPage(0, 1);
    // 4 x 2: the left half dark, the right half bright; with stretch each dot averages 2 x 2.
    im.put("w.pgm", "P2\n4 2\n255\n0 40 255 255\n20 0 255 215\n");
    EXPECT_EQ(im.picture("w.pgm"), ImportResult::WrongSize);
    EXPECT_EQ(im.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{{"LoadPic", WRONG_SIZE}}));
    EXPECT_EQ(im.app.page(0), (Bytes{1, 1}));
    EXPECT_EQ(im.undopos(0), -1);

    im.dialogs.fitChosen = lg::FitMode::Stretch;
    ASSERT_EQ(im.picture("w.pgm"), ImportResult::Loaded);
    EXPECT_EQ(im.app.page(0), (Bytes{0, 3}));
    EXPECT_EQ(im.undopos(0), 0);

    im.put("huge.pgm", "P2\n100000 100000\n255\n0\n");
    EXPECT_EQ(im.picture("huge.pgm"), ImportResult::TooLarge);
    EXPECT_EQ(im.dialogs.errors.back().second,
              im.dir.file("huge.pgm") + " is too large to be fitted to the display: " + lg::tooLargeToFit(100000, 100000));
    EXPECT_EQ(im.app.page(0), (Bytes{0, 3}));
}

TEST(ImportFontSheet, HeaderCheckedAfterTheSnapshot) {
    Import im(settings(19, 5));
    im.fillPage(0, 2);
    im.put("bad.dmdf", dmdf(0, 1));
    EXPECT_EQ(im.picture("bad.dmdf"), ImportResult::NotFont);
    EXPECT_EQ(im.app.page(0), Bytes(95, 2));
    EXPECT_EQ(im.undopos(0), 0);
    EXPECT_EQ(im.picture("none.dmdf"), ImportResult::CannotOpen);
    EXPECT_EQ(im.undopos(0), 0);

    // Bytes 5 to 7 of the magic are not compared.
    im.put("odd.dmdf", "FPDMDxyz" + dmdf(1, 1).substr(8) + std::string{1, 0, 4});
    EXPECT_EQ(im.picture("odd.dmdf"), ImportResult::Loaded);
    EXPECT_EQ(im.app.dots(0)[0], 3);
    EXPECT_EQ(im.app.dots(0)[1], 0);  // no glyph record: level 0
}

// Header cells 2 x 1 on a 5 x 2 display; each record brings its own width. Glyph 0 has 3
// dots per row (its third lands where glyph 1 starts), glyph 1 is empty, glyph 2 starts at
// strip position 4 and straddles into row 1, and its data end early (level 0).
TEST(ImportFontSheet, RecordWidthsLevelsAndShortData) {
    Import im(settings(5, 2));
    const std::string bytes = dmdf(2, 1) + std::string{3, 0, 4, 7, 2} + std::string{0, 0} + std::string{2, 0, 4};
    im.put("s.dmdf", bytes);
    ASSERT_EQ(im.picture("s.dmdf"), ImportResult::Loaded);
    // Luminances 255, 84 (stencil colour 1), 127, ..., 255 and the missing 0.
    EXPECT_EQ(im.app.page(0), (Bytes{3, 1, 2, 0, 3, 0, 0, 0, 0, 0}));
}

TEST(ImportFontSheet, FullPageFontShowsOnlyTheFirstGlyph) {
    Import im(settings(3, 2));
    std::string bytes = dmdf(3, 2);
    for (int g = 0; g < 95; ++g) bytes += std::string{3, 0} + std::string(6, g == 0 ? 2 : 4);
    im.put("full.dmdf", bytes);
    ASSERT_EQ(im.picture("full.dmdf"), ImportResult::Loaded);
    EXPECT_EQ(im.app.page(0), Bytes(6, 2));
}

// Exported and loaded back with no dithering, through luminance and quantization.
TEST(RoundTrip, FontSheetPgmAndTxt) {
    Import im(settings(38, 10));
    Bytes page(380);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t((i * 7 + i / 38) % 4);
    struct Case { lg::ExportKind kind; const char* name; bool loses1; };
    const Case cases[] = {{lg::ExportKind::FontPerPage, "f.dmdf", true},
                          {lg::ExportKind::PgmPreview, "p.pgm", false},
                          {lg::ExportKind::PgmLinear, "l.pgm", false}};
    for (const Case& c : cases) {
        std::copy(page.begin(), page.end(), im.app.dots(0));
        im.dialogs.savePath = im.dir.file(c.name);
        ASSERT_EQ(lg::exportActiveRange(im.app, c.kind), lg::ExportResult::Written);
        im.fillPage(0, 3);
        ASSERT_EQ(im.picture(c.name), ImportResult::Loaded);
        Bytes expected = page;
        // Level 1 reads back as luminance 63, nearer to index 0 (51) than 1 (84).
        if (c.loses1) std::replace(expected.begin(), expected.end(), uint8_t(1), uint8_t(0));
        EXPECT_EQ(im.app.page(0), expected) << c.name;
    }

    Import txt(settings(3, 2, 10));
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < 6; ++i) txt.app.dots(p)[i] = uint8_t((p * 6 + i) % 10);
        if (p < 2) lg::advancePage(txt.app->store);
    }
    txt.app->store.lastactive = 2;
    const std::vector<Bytes> pages = {txt.app.page(0), txt.app.page(1), txt.app.page(2)};
    txt.dialogs.savePath = txt.dir.file("t.txt");
    ASSERT_EQ(lg::exportActiveRange(txt.app, lg::ExportKind::TxtPicture), lg::ExportResult::Written);
    Import back(settings(3, 2, 10));
    back.put("t.txt", lgtest::readAll(txt.dir.file("t.txt")));
    ASSERT_EQ(back.txt("t.txt"), ImportResult::Loaded);
    ASSERT_EQ(back.app->store.pagecount, 3);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(back.app.page(p), pages[size_t(p)]) << p;
}

TEST(ImportTxt, ThreePagesOnTheLastOfTwo) {
    Import im(settings(3, 2));
    lg::advancePage(im.app->store);
    im.fillPage(1, 2);
    im.put("t.txt", "012\n210\n\n000\n111\n\n333\n321\n");
    ASSERT_EQ(im.txt("t.txt"), ImportResult::Loaded);
    EXPECT_EQ(im.dialogs.labelsAndPatterns, (std::vector<std::pair<std::string, std::string>>{{"TXT", "*.txt"}}));
    EXPECT_EQ(im.app->store.pagecount, 4);
    EXPECT_EQ(im.app->store.currentpage, 1);
    EXPECT_EQ(im.app.page(1), (Bytes{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(im.app.page(2), (Bytes{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(im.app.page(3), (Bytes{3, 3, 3, 3, 2, 1}));
    lg::undo(im.app->store);
    EXPECT_EQ(im.app.page(1), Bytes(6, 2));
}

TEST(ImportTxt, OnePageChangesOnlyTheCurrentPage) {
    Import im(settings(3, 2));
    for (int p = 1; p < 5; ++p) lg::advancePage(im.app->store);
    for (int p = 0; p < 5; ++p) im.fillPage(p, 1);
    im.app->store.currentpage = 0;
    im.put("t.txt", "333\n333\n");
    ASSERT_EQ(im.txt("t.txt"), ImportResult::Loaded);
    EXPECT_EQ(im.app.page(0), Bytes(6, 3));
    for (int p = 1; p < 5; ++p) EXPECT_EQ(im.app.page(p), Bytes(6, 1)) << p;
    EXPECT_EQ(im.app->store.pagecount, 5);
    EXPECT_EQ(im.txt("missing.txt"), ImportResult::CannotOpen);
}

// Valid pictures read as they always were: rows may carry up to 62 characters more, line
// ends may be CR LF, the last line end may be missing, and empty lines at the end are no page.
TEST(ImportTxt, ValidPicturesReadAsBefore) {
    const std::string extra62(62, 'x');
    struct Case { const char* why; std::string bytes; std::vector<Bytes> pages; };
    const Case cases[] = {
        {"one page", "123\n321\n", {{1, 2, 3, 3, 2, 1}}},
        {"a trailing empty line", "123\n321\n\n", {{1, 2, 3, 3, 2, 1}}},
        {"trailing empty lines, CR LF", "123\r\n321\r\n\r\n\r\n", {{1, 2, 3, 3, 2, 1}}},
        {"62 characters after a row", "123" + extra62 + "\n321\n", {{1, 2, 3, 3, 2, 1}}},
        {"no line end after the last row", "111\n222", {{1, 1, 1, 2, 2, 2}}},
        {"two pages, CR LF", "012\r\n210\r\n\r\n333\r\n000", {{0, 1, 2, 2, 1, 0}, {3, 3, 3, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        Import im(settings(3, 2));
        im.fillPage(0, 2);
        im.put("t.txt", c.bytes);
        ASSERT_EQ(im.txt("t.txt"), ImportResult::Loaded) << c.why;
        ASSERT_EQ(im.app->store.pagecount, int32_t(c.pages.size())) << c.why;
        for (size_t p = 0; p < c.pages.size(); ++p) EXPECT_EQ(im.app.page(int32_t(p)), c.pages[p]) << c.why;
        EXPECT_TRUE(im.dialogs.errors.empty()) << c.why;
    }
}

// A file that is no TXT picture of this display changes no page and leaves no undo step;
// the box names the file and the line.
TEST(ImportTxt, RefusedFilesChangeNothingAndNameTheLine) {
    const std::string extra63(63, 'x');
    struct Case { std::string bytes; std::string why; };
    const Case cases[] = {
        {"", "it holds no page"},
        {"\n\n", "it holds no page"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "line 1, column 1 holds byte 0x89, which is no level of this display (0 to 3)"},
        {"123\n32\n", "line 2 holds 2 of the 3 dots of a row"},
        {"123\n\n", "line 2 holds 0 of the 3 dots of a row"},
        {"\n123\n321\n", "line 1 holds 0 of the 3 dots of a row"},
        {"123\n341\n", "line 2, column 2 holds '4', which is no level of this display (0 to 3)"},
        {"1 3\n321\n", "line 1, column 2 holds byte 0x20, which is no level of this display (0 to 3)"},
        {"12\r3\n321\n", "line 1, column 3 holds byte 0x0D, which is no level of this display (0 to 3)"},
        {"123" + extra63 + "\n321\n", "line 1 is longer than a row of 3 dots (and 62 characters more)"},
        {"123\n321\n\n111\n", "it ends at line 5, within a page of 2 rows"},
        {"123\n321\n111\n", "line 3 is not the empty line that ends a page of 2 rows"},
        {"123\n321\n\n\n111\n111\n", "line 4 holds 0 of the 3 dots of a row"},
    };
    for (const Case& c : cases) {
        Import im(settings(3, 2));
        im.fillPage(0, 2);
        const std::string path = im.put("t.txt", c.bytes);
        EXPECT_EQ(im.txt("t.txt"), ImportResult::NotTxt) << c.why;
        EXPECT_EQ(im.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                         {"LoadPic", path + " is not a TXT picture of this display: " + c.why}}));
        EXPECT_EQ(im.app->store.pagecount, 1) << c.why;
        EXPECT_EQ(im.app.page(0), Bytes(6, 2)) << c.why;
        EXPECT_EQ(im.undopos(0), -1) << c.why;
    }
}

}  // namespace
