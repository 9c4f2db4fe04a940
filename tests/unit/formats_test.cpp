/*
 * These tests cover the file-format helpers used by export and import. They check the mapping from
 * palette colours to DMDF levels and luminances, and where each glyph cell's dots lie on the page.
 * They check numbered file names, and the byte reader over memory and over a file with buffer
 * refills. They check DMDF header and record reading, plain PGM header and sample parsing, and the
 * linear PGM grey scale.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_support.h"
#include "formats/dmdf.h"
#include "commands/export.h"
#include "formats/pgm.h"
#include "scratch_dir.h"

namespace {

using lgtest::App;
using lgtest::settings;

TEST(DmdfLevel, QuartersOfBrightnessAndTheStencil) {
    App app;
    const uint32_t percents[] = {24, 25, 99, 100};
    // Brightness percents 24, 25, 99 and 100 give levels 0, 1, 3 and 4: whole quarters, with 99
    // still in the third quarter.
    for (int i = 0; i < 4; ++i) app->palette.brightness[i] = percents[i];
    EXPECT_EQ(lg::dmdfLevel(app->palette, app->editor.stencilmode, 0), 0);
    EXPECT_EQ(lg::dmdfLevel(app->palette, app->editor.stencilmode, 1), 1);
    EXPECT_EQ(lg::dmdfLevel(app->palette, app->editor.stencilmode, 2), 3);
    EXPECT_EQ(lg::dmdfLevel(app->palette, app->editor.stencilmode, 3), 4);
    // In stencil mode, only colour 1 becomes transparent; colour 3 keeps its level.
    app->editor.stencilmode = true;  // stencil colour 1
    EXPECT_EQ(lg::dmdfLevel(app->palette, app->editor.stencilmode, 1), lg::DMDF_TRANSPARENT);
    EXPECT_EQ(lg::dmdfLevel(app->palette, app->editor.stencilmode, 3), 4);
}

TEST(DmdfLevel, DefaultColoursAndTheirLuminances) {
    App app;
    const uint8_t levels[] = {0, 1, 2, 4};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(lg::dmdfLevel(app->palette, app->editor.stencilmode, i), levels[i]) << i;
    const int32_t luminances[] = {0, 63, 127, 191, 255, 318, 382, 84 /* stencil colour 1 at 33 % */};
    for (uint32_t level = 0; level < 8; ++level) EXPECT_EQ(lg::dmdfLevelLuminance(app->palette, level), luminances[level]) << level;
}

TEST(DmdfCellDot, StripOfCellsBandAfterBand) {
    App app;  // 128 x 32, cells 6 x 6
    struct Case { int32_t g, r, k; int64_t dot; };
    // A glyph's cell starts at strip position g * 6. The band is that position / 128 and the
    // column is that position % 128. The column is not wrapped, so for glyph 21, whose cell starts
    // at column 126, dot k = 2 spills into the start of the next dot row.
    const Case cases[] = {
        {0, 0, 0, 0},
        {21, 0, 0, 126},            // column 126 of band 0
        {21, 0, 2, 128},            // straddles: column 0 of the next dot row
        {21, 5, 5, 5 * 128 + 131},  // bottom right of the straddling cell
        {22, 0, 0, 6 * 128 + 4},    // s = 132: column 4 of band 1
        {94, 0, 0, 24 * 128 + 52},  // s = 564: column 52 of band 4
        {94, 5, 5, 29 * 128 + 57},  // band 4 ends at dot row 29
    };
    for (const Case& c : cases) EXPECT_EQ(lg::dmdfCellDot(app->settings.xres, c.g, c.r, c.k, 6, 6), c.dot) << c.g << " " << c.r << " " << c.k;
    // A full-page cell: every glyph but the first starts outside the page.
    EXPECT_GE(lg::dmdfCellDot(app->settings.xres, 1, 0, 0, 128, 32), 128 * 32);
}

TEST(NumberedPath, SixDigitsInFrontOfTheTail) {
    struct Case { const char* path; int64_t n; size_t tail; const char* expected; };
    // Only the last six digits of n are kept, so 1234567 gives 234567. The digits go before the
    // last `tail` characters, whatever those are. A tail longer than the path puts the digits at
    // its start.
    const Case cases[] = {
        {"/art/pic.pgm", 12, 4, "/art/pic000012.pgm"},
        {"/art/pic.pgm", 1234567, 4, "/art/pic234567.pgm"},
        {"/art/font.dmdf", 7, 5, "/art/font000007.dmdf"},
        {"/art/font.fnt", 7, 5, "/art/fon000007t.fnt"},
        {"a.b", 3, 5, "000003a.b"},
        {"/art/pic", 0, 0, "/art/pic000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(lg::numberedPath(c.path, c.n, c.tail), c.expected);
}

lg::ByteReader reader(const std::string& bytes) {
    // The reader reads the string's bytes in place, so the string must outlive it.
    return lg::memoryByteReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string dmdfHeader(uint8_t w, uint8_t h) {
    uint8_t bytes[lg::DMDF_HEADER_SIZE];
    lg::buildDmdfHeader(w, h, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

TEST(DmdfHeader, ChecksMagicPrefixAndCellSize) {
    struct Case { std::string bytes; bool ok; const char* why; };
    const Case cases[] = {
        {dmdfHeader(6, 6), true, "as written"},
        {"FPDMDxyz" + dmdfHeader(6, 6).substr(8), true, "bytes 5 to 7 are not compared"},
        {"FPDMxFNT" + dmdfHeader(6, 6).substr(8), false, "byte 4 differs"},
        {dmdfHeader(0, 6), false, "cell width 0"},
        {dmdfHeader(6, 0), false, "cell height 0"},
        {dmdfHeader(6, 6).substr(0, 13), false, "file ends inside the header"},
        {"", false, "empty file"},
    };
    for (const Case& c : cases) {
        lg::ByteReader r = reader(c.bytes);
        lg::DmdfHeader header;
        EXPECT_EQ(lg::readDmdfHeader(r, header), c.ok) << c.why;
    }
    // Sizes above 127 must come back unchanged, so the header's size bytes are read as unsigned.
    const std::string bytes = dmdfHeader(200, 31);
    lg::ByteReader r = reader(bytes);
    lg::DmdfHeader header;
    ASSERT_TRUE(lg::readDmdfHeader(r, header));
    EXPECT_EQ(header.width, 200);
    EXPECT_EQ(header.height, 31);
}

// Runs read or passed over whole cross the reader's buffer when a file is larger than it.
TEST(ByteReader, ReadsAndSkipsExactlyAcrossRefills) {
    // The file is 100 bytes longer than the buffer, so reads and skips have to cross a refill.
    std::string bytes(lg::READER_BUFFER + 100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    lgtest::ScratchDir dir;
    lgtest::writeAll(dir.file("b"), bytes);
    lg::ByteReader r;
    ASSERT_TRUE(lg::openByteReader(r, dir.file("b").c_str()));
    ASSERT_TRUE(lg::skipExactly(r, lg::READER_BUFFER - 10));
    uint8_t run[50];
    ASSERT_TRUE(lg::readExactly(r, run, sizeof run));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(run), sizeof run), bytes.substr(lg::READER_BUFFER - 10, 50));
    // The position goes from READER_BUFFER - 10 + 50 + 59 = READER_BUFFER + 99, which is the last
    // byte.
    EXPECT_TRUE(lg::skipExactly(r, 59));
    EXPECT_EQ(lg::readByte(r), uint8_t(bytes.back()));
    // ateof is still false after the last byte is read; it is set only by the read that fails.
    EXPECT_FALSE(r.ateof);
    EXPECT_FALSE(lg::readExactly(r, run, 1));
    EXPECT_TRUE(r.ateof);
    lg::closeByteReader(r);

    ASSERT_TRUE(lg::openByteReader(r, dir.file("b").c_str()));
    // A skip of one byte more than the file holds fails and sets ateof.
    EXPECT_FALSE(lg::skipExactly(r, bytes.size() + 1));
    EXPECT_TRUE(r.ateof);
    lg::closeByteReader(r);
}

TEST(DmdfRecords, MissingBytesCountAsZero) {
    const std::string bytes("\x03\x09\x01\x02", 4);
    lg::ByteReader r = reader(bytes);
    // readDmdfGlyphWidth takes two bytes, so the levels start at the third byte.
    EXPECT_EQ(lg::readDmdfGlyphWidth(r), 3);
    uint8_t levels[6];
    lg::readDmdfLevels(r, levels, 6);
    // The four levels past the end of the data read as 0, and so does the next width.
    EXPECT_EQ(std::vector<uint8_t>(levels, levels + 6), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(lg::readDmdfGlyphWidth(r), 0);
}

TEST(PgmHeader, AcceptsPlainGraymapsOnly) {
    struct Case { std::string bytes; bool ok; int32_t w = 0, h = 0, max = 0; };
    // Accepted inputs separate fields with spaces, tabs or newlines, and skip comments, even one
    // right after the magic. The maximum must be from 1 to 65535 and the width positive. The magic
    // and the maximum must each be followed by whitespace or the end of input. A header with no
    // samples is still valid.
    const Case cases[] = {
        {"P2\n# CREATOR: Lumagrid\n128 32\n255\n0\n", true, 128, 32, 255},
        {"P2 3 2 15 1 2 3", true, 3, 2, 15},
        {"P2#c\n#more\n 4\t# w\n5 # h\n65535\n", true, 4, 5, 65535},
        {"P2\n3 2 255", true, 3, 2, 255},  // no samples: all count as 0
        {"P5\n3 2\n255\n", false},
        {"P2\n3 2\n", false},
        {"P2\n3 x 255\n", false},
        {"P2\n0 2 255\n", false},
        {"P2\n3 2 0\n", false},
        {"P2\n3 2 65536\n", false},
        {"P23 2 255\n", false},
        {"P2\n3 2 255x", false},
        {"P2\n-3 2 255\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        lg::ByteReader r = reader(c.bytes);
        lg::PgmHeader header;
        ASSERT_EQ(lg::readPgmHeader(r, header), c.ok) << c.bytes;
        if (!c.ok) continue;
        EXPECT_EQ(header.width, c.w);
        EXPECT_EQ(header.height, c.h);
        EXPECT_EQ(header.maximum, c.max);
    }
}

TEST(PgmSamples, StandAsTheyAreUntilTheFirstMissingOne) {
    // Out-of-range samples are clamped to the int32 limits and a leading '+' is accepted. "12abc"
    // gives 12, and reading then stops: the 4 and 5 after it are never read, and the remaining
    // samples become 0.
    const std::string bytes = "P2 3 3 255\n300 -5 +7 #note\n 99999999999 -99999999999 12abc 4 5";
    lg::ByteReader r = reader(bytes);
    lg::PgmHeader header;
    ASSERT_TRUE(lg::readPgmHeader(r, header));
    std::vector<int32_t> values(9, -1);
    lg::readPgmSamples(r, values.data(), values.size());
    EXPECT_EQ(values, (std::vector<int32_t>{300, -5, 7, INT32_MAX, INT32_MIN, 12, 0, 0, 0}));
}

TEST(PgmLinearValue, EvenlySpreadAndSafeForOneColour) {
    App four;
    const uint32_t expected[] = {0, 85, 170, 255};
    // Four colours spread 255 over three steps of 85.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(lg::pgmLinearValue(four->settings.numcolors, i), expected[i]);
    App one(settings(2, 2, 1));
    EXPECT_EQ(lg::pgmLinearValue(one->settings.numcolors, 0), 0u);
}

}  // namespace
