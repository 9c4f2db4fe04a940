/*
 * These tests drive lg::exportActiveRange for each export kind and check several things. They
 * check the save dialog's filter and default extension, and the exact bytes written as PGM, TXT
 * and DMDF. They check how a range of pages is spread over numbered files and the questions asked
 * before existing files are replaced. They check refusals shown as error boxes, and that failed
 * writes keep the old file and leave no temporary file. The Export fixture ties an App to
 * FakeDialogs and a ScratchDir. save() sets the path the fake dialog will return and then runs the
 * export, so each test first sets up pages and a range and then saves.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "formats/dmdf.h"
#include "commands/export.h"
#include "pages/page_store.h"
#include "pages/selection.h"

namespace {

using lg::ExportKind;
using lg::ExportResult;
using lgtest::App;
using lgtest::FakeDialogs;
using lgtest::readAll;
using lgtest::ScratchDir;
using lgtest::settings;

// Fixture for one export. It holds the App, the fake dialogs attached to it, and a scratch folder
// that the chosen paths point into.
struct Export {
    App app;
    FakeDialogs dialogs;
    ScratchDir dir;
    explicit Export(const lg::Settings& s) : app(s) { dialogs.attach(app); }
    void setPage(int32_t p, const std::vector<uint8_t>& dots) {
        // currentpage is moved to the last page before each advancePage, and the loop repeats
        // until page p exists. For example, p = 2 on a one-page store takes two rounds.
        while (app->store.pagecount <= p) {
            app->store.currentpage = app->store.pagecount - 1;
            lg::advancePage(app->store);
        }
        std::copy(dots.begin(), dots.end(), app.dots(p));
    }
    // A first page above the last page gives an empty range, as
    // EmptyRangeWritesNothingAfterTheDialog uses.
    void range(int32_t first, int32_t last) {
        app->store.firstactive = first;
        app->store.lastactive = last;
    }
    ExportResult save(ExportKind kind, const std::string& name) {
        dialogs.savePath = dir.file(name);
        return lg::exportActiveRange(app, kind);
    }
    std::string file(const std::string& name) { return readAll(dir.file(name)); }
};

// Builds the expected header with the same lg::buildDmdfHeader the export uses, so the font tests
// only spell out the glyph records.
std::string header(uint8_t w, uint8_t h) {
    uint8_t bytes[lg::DMDF_HEADER_SIZE];
    lg::buildDmdfHeader(w, h, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

TEST(ExportDialog, FilterAndDefaultExtensionPerCommand) {
    struct Case { ExportKind kind; const char* label; const char* pattern; const char* ext; };
    const Case cases[] = {
        {ExportKind::PgmPreview, "PGM", "*.pgm", "pgm"},   {ExportKind::PgmLinear, "PGM", "*.pgm", "pgm"},
        {ExportKind::TxtPicture, "TXT", "*.txt", "txt"},   {ExportKind::FontPerPage, "DMDF", "*.dmdf", "dmdf"},
        {ExportKind::FontAllPages, "DMDF", "*.dmdf", "dmdf"}, {ExportKind::GifAnimation, "GIF", "*.gif", "gif"},
    };
    Export e(settings(2, 1));
    for (const Case& c : cases) {
        // An empty savePath makes the fake dialog answer as if cancelled. The dialog must still
        // have been offered exactly one filter for this kind.
        e.dialogs.savePath.clear();  // cancel
        EXPECT_EQ(lg::exportActiveRange(e.app, c.kind), ExportResult::Cancelled);
        EXPECT_EQ(e.dialogs.labelsAndPatterns, (std::vector<std::pair<std::string, std::string>>{{c.label, c.pattern}}));
        EXPECT_EQ(e.dialogs.defaultext, c.ext);
    }
    // No cancelled dialog may leave a file behind.
    EXPECT_TRUE(e.dir.names().empty());
}

TEST(ExportPgm, ExactBytesOnBothScales) {
    Export e(settings(2, 1));
    e.setPage(0, {0, 3});
    ASSERT_EQ(e.save(ExportKind::PgmPreview, "p.pgm"), ExportResult::Written);
    EXPECT_EQ(e.file("p.pgm"), "P2\n# CREATOR: Lumagrid\n2 1\n255\n51\n255\n");
    e.setPage(0, {1, 3});
    // On the linear scale, level 1 of 4 is 255 / 3 = 85 and level 3 is 255.
    ASSERT_EQ(e.save(ExportKind::PgmLinear, "l.pgm"), ExportResult::Written);
    EXPECT_EQ(e.file("l.pgm"), "P2\n# CREATOR: Lumagrid\n2 1\n255\n85\n255\n");

    // With a single colour, the linear scale writes 0 for every dot and does not divide by zero.
    Export one(settings(2, 1, 1));
    ASSERT_EQ(one.save(ExportKind::PgmLinear, "one.pgm"), ExportResult::Written);
    EXPECT_EQ(one.file("one.pgm"), "P2\n# CREATOR: Lumagrid\n2 1\n255\n0\n0\n");
}

// What only the window shows, the onion skin and a floating selection, stays out of saves.
TEST(ExportPng, ThePreviewSavedIsThePageAlone) {
    Export e(settings(3, 2));
    e.setPage(0, {3, 3, 3, 0, 0, 0});
    e.setPage(1, {0, 0, 0, 2, 2, 2});
    e.setPage(2, {1, 0, 1, 0, 1, 0});
    // Page 1 alone is exported; pages 0 and 2 differ from it and would show up in an onion skin.
    e.range(1, 1);
    e.app->store.currentpage = 1;
    ASSERT_EQ(e.save(ExportKind::PngPreview, "plain.png"), ExportResult::Written);
    e.app->drawing.onionskin = true;
    const uint8_t sprite[] = {3, 3};
    ASSERT_TRUE(lg::floatSprite(e.app->drawing, e.app->store, sprite, nullptr, 2, 1, 0, 0));
    ASSERT_EQ(e.save(ExportKind::PngPreview, "shown.png"), ExportResult::Written);
    EXPECT_EQ(e.file("shown.png"), e.file("plain.png"));
}

TEST(ExportTxt, OneCharacterPerDotPagesWithAnEmptyLineBetweenNeverNumbered) {
    // Sixteen levels give the characters '0' to '?', so 12 becomes '<', 15 becomes '?' and 10
    // becomes ':'. Pages are separated by one empty line, and there is none after the last page.
    Export e(settings(3, 2, 16));
    e.setPage(0, {0, 1, 2, 2, 1, 0});
    e.setPage(1, {0, 0, 0, 1, 1, 1});
    e.setPage(2, {12, 0, 15, 9, 10, 0});
    e.range(0, 2);
    ASSERT_EQ(e.save(ExportKind::TxtPicture, "t.txt"), ExportResult::Written);
    EXPECT_EQ(e.file("t.txt"), "012\n210\n\n000\n111\n\n<0?\n9:0\n");
    // All three pages go into the one chosen file; no numbered files appear.
    EXPECT_EQ(e.dir.names(), std::vector<std::string>{"t.txt"});
}

// Every level has a character of its own, '0' + level, up to '~' for 78: beyond, a TXT
// picture could not be read back, so the save refuses with a box and writes nothing.
TEST(ExportTxt, LevelsBeyondWhatTxtHoldsAreRefusedWithABox) {
    // With 79 levels the top two levels, 77 and 78, map to '}' and '~', the last characters
    // allowed.
    Export most(settings(3, 1, 79));
    most.setPage(0, {0, 77, 78});
    ASSERT_EQ(most.save(ExportKind::TxtPicture, "t.txt"), ExportResult::Written);
    EXPECT_EQ(most.file("t.txt"), "0}~\n");

    for (uint32_t levels : {80u, 256u}) {
        Export e(settings(3, 1, levels));
        // The existing file must still read "kept" after the refusal, so the refusal happens
        // before anything is opened for writing.
        lgtest::writeAll(e.dir.file("t.txt"), "kept");
        EXPECT_EQ(e.save(ExportKind::TxtPicture, "t.txt"), ExportResult::TooManyLevels);
        EXPECT_EQ(e.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                        {"Save", "A TXT picture holds at most 79 levels; this display has " +
                                                     std::to_string(levels)}}));
        EXPECT_EQ(e.file("t.txt"), "kept");
        EXPECT_EQ(e.dir.names(), std::vector<std::string>{"t.txt"});
    }
}

// 19 x 5 dots give 1 x 1 cells: glyph g is dot g.
TEST(ExportFont, SingleFrameCellsCutFromThePage) {
    Export e(settings(19, 5));
    // 95 dots give one dot per glyph, cycling through colours 0 to 3.
    std::vector<uint8_t> dots(95);
    for (size_t i = 0; i < dots.size(); ++i) dots[i] = uint8_t(i % 4);
    e.setPage(0, dots);
    auto expected = [&](bool stencil) {
        std::string bytes = header(1, 1);
        const char levels[] = {0, 1, 2, 4};
        // Each record is the bytes 1 and 0 followed by the dot's level. Colours 0 to 3 become 0,
        // 1, 2 and 4. In stencil mode, colour 1 is written as 7 instead.
        for (int g = 0; g < 95; ++g) bytes += std::string{1, 0, (stencil && g % 4 == 1) ? char(7) : levels[g % 4]};
        return bytes;
    };
    ASSERT_EQ(e.save(ExportKind::FontPerPage, "f.dmdf"), ExportResult::Written);
    EXPECT_EQ(e.file("f.dmdf"), expected(false));
    e.app->editor.stencilmode = true;
    ASSERT_EQ(e.save(ExportKind::FontPerPage, "s.dmdf"), ExportResult::Written);
    EXPECT_EQ(e.file("s.dmdf"), expected(true));
}

TEST(ExportFont, FileSizes) {
    struct Case { int32_t x, y; ExportKind kind; size_t size; };
    // A 128 x 32 page in a 19 x 5 grid gives 6 x 6 cells, so 95 records of 2 + 36 bytes. The
    // all-pages font uses the whole page per glyph, so 95 records of 2 + 4096 bytes. A zero cell
    // width or height leaves 95 records of 2 bytes. Each size also includes the header.
    const Case cases[] = {
        {128, 32, ExportKind::FontPerPage, 3624},
        {128, 32, ExportKind::FontAllPages, 389324},
        {18, 32, ExportKind::FontPerPage, 204},  // cell width 0: header and empty records
        {128, 4, ExportKind::FontPerPage, 204},
    };
    for (const Case& c : cases) {
        Export e(settings(c.x, c.y));
        ASSERT_EQ(e.save(c.kind, "f.dmdf"), ExportResult::Written);
        EXPECT_EQ(e.file("f.dmdf").size(), c.size) << c.x << "x" << c.y;
    }
}

TEST(ExportFont, AllPagesOnePagePerGlyphRestTransparent) {
    Export e(settings(3, 2));
    e.setPage(0, {0, 1, 2, 3, 2, 1});
    e.setPage(1, {3, 3, 3, 0, 0, 0});
    e.range(0, 1);
    e.app->editor.stencilmode = true;
    ASSERT_EQ(e.save(ExportKind::FontAllPages, "font.dmdf"), ExportResult::Written);
    // Two pages fit into one font, so the file is numbered from the first page even though the
    // range has several pages.
    EXPECT_EQ(e.dir.names(), std::vector<std::string>{"font000000.dmdf"});
    // With the stencil on, page 0's colours {0,1,2,3,2,1} become {0,7,2,4,2,7}. Page 1's colours
    // become {4,4,4,0,0,0}. The unused glyphs 2 to 94 are filled with 7.
    std::string expected = header(3, 2) + std::string{3, 0, 0, 7, 2, 4, 2, 7} + std::string{3, 0, 4, 4, 4, 0, 0, 0};
    for (int g = 2; g < 95; ++g) expected += std::string{3, 0} + std::string(6, 7);
    EXPECT_EQ(e.file("font000000.dmdf"), expected);
}

TEST(ExportFont, NinetyFivePagesPerFileNumberedFromTheFirst) {
    Export e(settings(1, 1));
    for (int32_t p = 0; p < 210; ++p) e.setPage(p, {uint8_t(p >= 200 ? 3 : 0)});
    // 200 pages fill 95 + 95 + 10 glyphs. The files are numbered 10, 11 and 12 by file count
    // starting from the first page, not by page number.
    e.range(10, 209);
    ASSERT_EQ(e.save(ExportKind::FontAllPages, "f.dmdf"), ExportResult::Written);
    EXPECT_EQ(e.dir.names(), (std::vector<std::string>{"f000010.dmdf", "f000011.dmdf", "f000012.dmdf"}));
    std::string third = header(1, 1);
    // The third file holds pages 200 to 209, whose colour 3 becomes level 4, and 85 glyphs filled
    // with 7.
    for (int g = 0; g < 95; ++g) third += std::string{1, 0, g < 10 ? char(4) : char(7)};
    EXPECT_EQ(e.file("f000012.dmdf"), third);
}

TEST(ExportNumbering, OnePageKeepsTheNameSeveralGetNumbers) {
    Export e(settings(2, 1));
    for (int32_t p = 0; p < 6; ++p) e.setPage(p, {uint8_t(p % 4), 0});
    e.range(4, 4);
    for (ExportKind kind : {ExportKind::PgmPreview, ExportKind::TxtPicture, ExportKind::FontPerPage, ExportKind::FontAllPages})
        ASSERT_EQ(e.save(kind, "single"), ExportResult::Written);
    EXPECT_EQ(e.dir.names(), std::vector<std::string>{"single"});

    ScratchDir other;
    e.range(3, 5);
    e.dialogs.savePath = other.file("pic.pgm");
    ASSERT_EQ(lg::exportActiveRange(e.app, ExportKind::PgmLinear), ExportResult::Written);
    // PGM files are numbered by page, with six digits put in front of the extension.
    EXPECT_EQ(other.names(), (std::vector<std::string>{"pic000003.pgm", "pic000004.pgm", "pic000005.pgm"}));
    EXPECT_EQ(readAll(other.file("pic000004.pgm")), "P2\n# CREATOR: Lumagrid\n2 1\n255\n0\n0\n");
}

// The save dialog asks about the chosen name only when it is written: numbered saves never
// write it, and before numbered files replace files of their names one question comes (the
// only one), and "no" writes nothing.
TEST(ExportNumbering, AsksBeforeNumberedFilesReplaceExistingOnes) {
    struct Case {
        ExportKind kind;
        const char* chosen;
        int32_t first, last;
        std::vector<std::string> existing;
        bool replace;
        const char* question;  // null: none asked
        bool dialogAsks;       // the save dialog asks before the chosen name is replaced
    };
    // The count in the question covers only the numbered names in the range. The chosen name
    // itself and pages 2 and 6, outside the range, are not counted. A single numbered file is
    // asked about with the "already exists" wording.
    const Case cases[] = {
        {ExportKind::PgmPreview, "pic.pgm", 3, 5, {"pic000004.pgm"}, false,
         "1 of the 3 files exists: pic000004.pgm. Replace it?", false},
        {ExportKind::PgmLinear, "pic.pgm", 3, 5, {"pic000005.pgm", "pic000003.pgm", "pic.pgm"}, false,
         "2 of the 3 files exist, the first is pic000003.pgm. Replace them?", false},
        {ExportKind::PgmLinear, "pic.pgm", 3, 5, {"pic000005.pgm", "pic000003.pgm"}, true,
         "2 of the 3 files exist, the first is pic000003.pgm. Replace them?", false},
        // Two pages in one numbered font.
        {ExportKind::FontAllPages, "font.dmdf", 3, 4, {"font000003.dmdf"}, false,
         "font000003.dmdf already exists. Replace it?", false},
        {ExportKind::PgmPreview, "pic.pgm", 3, 5, {"pic000002.pgm", "pic000006.pgm", "pic.pgm"}, false, nullptr, false},
        {ExportKind::PgmPreview, "pic.pgm", 4, 4, {"pic.pgm"}, false, nullptr, true},  // the dialog's own question
        {ExportKind::TxtPicture, "pic.txt", 3, 5, {"pic.txt"}, false, nullptr, true},
    };
    for (const Case& c : cases) {
        Export e(settings(2, 1));
        // Setting page 5 makes pages 0 to 5 exist for the ranges used.
        e.setPage(5, {3, 3});
        e.range(c.first, c.last);
        for (const std::string& name : c.existing) lgtest::writeAll(e.dir.file(name), "old " + name);
        e.dialogs.replace = c.replace;
        const ExportResult result = e.save(c.kind, c.chosen);
        SCOPED_TRACE(c.question ? c.question : "no question");
        EXPECT_EQ(e.dialogs.questions, c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{});
        EXPECT_EQ(e.dialogs.saveConfirms, c.dialogAsks);
        // After "no", the folder must hold exactly the files that were there before, each with its
        // old content.
        if (c.question && !c.replace) {
            EXPECT_EQ(result, ExportResult::Cancelled);
            std::vector<std::string> kept = c.existing;
            std::sort(kept.begin(), kept.end());
            EXPECT_EQ(e.dir.names(), kept);
            for (const std::string& name : c.existing) EXPECT_EQ(e.file(name), "old " + name);
        } else {
            EXPECT_EQ(result, ExportResult::Written);
            if (c.replace) {
                // The replaced numbered file must now start with the PGM magic.
                EXPECT_EQ(e.file("pic000003.pgm").rfind("P2\n", 0), 0u);
            }
        }
    }
}

TEST(ExportNumbering, EmptyRangeWritesNothingAfterTheDialog) {
    Export e(settings(2, 1));
    e.setPage(1, {0, 0});
    // A first page above the last page gives an empty range. The dialog still appears, as the
    // default extension shows, but nothing is written.
    e.range(1, 0);
    EXPECT_EQ(e.save(ExportKind::PgmPreview, "p.pgm"), ExportResult::EmptyRange);
    EXPECT_EQ(e.dialogs.defaultext, "pgm");
    EXPECT_TRUE(e.dir.names().empty());
}

TEST(ExportFont, CellsOver255DotsRefusedWithABox) {
    struct Case { int32_t x, y; ExportKind kind; };
    // The all-pages font uses the whole page per glyph, so 256 dots on either side is too many.
    // The per-page font divides by 19 and 5, so 19 * 256 gives a 256-dot cell.
    const Case cases[] = {{256, 2, ExportKind::FontAllPages}, {2, 256, ExportKind::FontAllPages},
                          {19 * 256, 5, ExportKind::FontPerPage}, {19, 5 * 256, ExportKind::FontPerPage}};
    for (const Case& c : cases) {
        Export e(settings(c.x, c.y));
        EXPECT_EQ(e.save(c.kind, "f.dmdf"), ExportResult::TooLarge);
        EXPECT_EQ(e.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                        {"Save", "DMDF fonts hold at most 255 x 255 dots per glyph"}}));
        EXPECT_TRUE(e.dir.names().empty());
    }
    // Exactly 255 x 255 dots per cell is still allowed.
    Export fits(settings(19 * 255, 5 * 255));
    EXPECT_EQ(fits.save(ExportKind::FontPerPage, "f.dmdf"), ExportResult::Written);
}

TEST(ExportFailure, MissingFolderShowsTheSaveBox) {
    Export e(settings(2, 1));
    const std::string path = e.dir.file("gone/p.pgm");
    e.dialogs.savePath = path;
    EXPECT_EQ(lg::exportActiveRange(e.app, ExportKind::PgmPreview), ExportResult::Failed);
    EXPECT_EQ(e.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{{"Save", "Could not write " + path}}));
}

// The second numbered name is taken by a folder: the first file stays, the third is never
// written, and no temporary file is left behind.
TEST(ExportFailure, StopsAtTheFileThatFailsKeepingEarlierOnes) {
    Export e(settings(2, 1));
    for (int32_t p = 0; p < 3; ++p) e.setPage(p, {0, 0});
    e.range(0, 2);
    // A folder at the second numbered name makes that write fail.
    std::filesystem::create_directory(e.dir.file("p000001.pgm"));
    EXPECT_EQ(e.save(ExportKind::PgmPreview, "p.pgm"), ExportResult::Failed);
    ASSERT_EQ(e.dialogs.errors.size(), 1u);
    EXPECT_EQ(e.dialogs.errors[0].second, "Could not write " + e.dir.file("p000001.pgm"));
    EXPECT_EQ(e.dir.names(), (std::vector<std::string>{"p000000.pgm", "p000001.pgm"}));
    // Level 0 on the preview scale is written as 51.
    EXPECT_EQ(e.file("p000000.pgm"), "P2\n# CREATOR: Lumagrid\n2 1\n255\n51\n51\n");
}

// A write that fails part way leaves the old file as it was, byte for byte, and no temporary
// file beside it. Tried with a file size limit and, where the test may mount one (root), a
// file system too small for the new file.
struct FullDisk {
    // Both ways of filling the disk share this interface. empty() must undo what fill() did.
    virtual ~FullDisk() = default;
    virtual bool fill(const std::string& folder) = 0;  // false: cannot be tried here
    virtual void empty(const std::string& folder) = 0;
};
struct SizeLimit : FullDisk {
    // The limit and the SIGXFSZ handler are saved so that empty() can put back exactly what was
    // there.
    rlimit saved{};
    void (*previous)(int) = nullptr;
    bool fill(const std::string&) override {
        if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error and does not end the
        // test process.
        previous = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1000;
        return setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    void empty(const std::string&) override {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
    }
};
struct SmallTmpfs : FullDisk {
    // The small tmpfs is mounted over the test folder, so anything written there counts against
    // its 64 kB.
    bool fill(const std::string& folder) override { return mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0; }
    // MNT_DETACH unmounts lazily, so the unmount succeeds even if something still holds the mount
    // open.
    void empty(const std::string& folder) override { umount2(folder.c_str(), MNT_DETACH); }
};

void expectFailedWriteKeepsTheOldFile(FullDisk& disk) {
    // 256 x 128 dots written as text take more than both the 1000-byte limit and the 64 kB file
    // system.
    Export e(settings(256, 128));  // a PGM of about 100 kB
    const std::string folder = e.dir.file("disk");
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(disk.fill(folder));
    // The old file is written after fill(), so it lives on the small file system. At 8 bytes it
    // fits under the size limit.
    lgtest::writeAll(folder + "/old.pgm", "precious");
    e.dialogs.savePath = folder + "/old.pgm";
    const ExportResult result = lg::exportActiveRange(e.app, ExportKind::PgmPreview);
    // The file and the folder listing are read before empty(), because unmounting the tmpfs would
    // hide what was written on it.
    const std::string kept = readAll(folder + "/old.pgm");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    disk.empty(folder);
    EXPECT_EQ(result, ExportResult::Failed);
    EXPECT_EQ(e.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                    {"Save", "Could not write " + folder + "/old.pgm"}}));
    EXPECT_EQ(kept, "precious");
    EXPECT_EQ(names, std::vector<std::string>{"old.pgm"});
}

TEST(ExportFailure, AFileSizeLimitKeepsTheOldFileAndLeavesNoTemporaryFile) {
    SizeLimit limit;
    expectFailedWriteKeepsTheOldFile(limit);
}

TEST(ExportFailure, AFullFileSystemKeepsTheOldFileAndLeavesNoTemporaryFile) {
    // Mounting needs root, so other users skip this test.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    SmallTmpfs tmpfs;
    expectFailedWriteKeepsTheOldFile(tmpfs);
}

TEST(ExportReplace, ReplacedFileKeepsItsModeAndLinksStay) {
    Export e(settings(2, 1));
    lgtest::writeAll(e.dir.file("real.txt"), "old");
    std::filesystem::permissions(e.dir.file("real.txt"), std::filesystem::perms(0640));
    std::filesystem::create_symlink(e.dir.file("real.txt"), e.dir.file("link.txt"));
    // Saving through a symlink writes its target: the link stays a link and the target keeps its
    // 0640 mode.
    ASSERT_EQ(e.save(ExportKind::TxtPicture, "link.txt"), ExportResult::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(e.dir.file("link.txt")));
    EXPECT_EQ(e.file("real.txt"), "00\n");
    EXPECT_EQ(std::filesystem::status(e.dir.file("real.txt")).permissions(), std::filesystem::perms(0640));
}

// A new file gets the mode plain creation gives it under the process's umask.
TEST(ExportReplace, ANewFileTakesTheModeOfTheUmask) {
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        Export e(settings(2, 1));
        // The umask is put back right after the save, so the rest of the process keeps its mask.
        // With 022 the new file is 0644; with 077 it is 0600.
        const mode_t saved = umask(mask);
        const ExportResult result = e.save(ExportKind::TxtPicture, "new.txt");
        umask(saved);
        ASSERT_EQ(result, ExportResult::Written);
        EXPECT_EQ(std::filesystem::status(e.dir.file("new.txt")).permissions(), std::filesystem::perms(0666 & ~mask));
    }
}

}  // namespace
