/*
 * Tests the PNG writer, the PNG preview export and the APNG check. readPng is a small decoder for
 * the writer's own output. It checks the signature and every chunk's CRC, expects an 8-bit RGB
 * IHDR, joins all IDAT data, inflates it with zlib and requires filter type 0 on every row. The
 * tests round-trip pseudo-random pixels, compare an exported preview with the texel image built
 * for the same page, and feed hand-built chunk sequences to pngHoldsAnimation through a memory
 * reader.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "commands/convert.h"
#include "display/texel_image.h"
#include "display/title.h"
#include "file_test_support.h"
#include "commands/export.h"
#include "formats/png.h"

namespace {

struct Decoded {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

// Each char is cast to uint8_t before widening so that bytes of 0x80 and above are not
// sign-extended.
uint32_t be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

// Reads back what the writer makes: checks the signature, every chunk's CRC, the header,
// and that the rows inflate to filter byte 0 and RGB triples.
Decoded readPng(const std::string& file) {
    Decoded d;
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string idat, last;
    // Every chunk needs at least 12 bytes (length, type, CRC). Trailing bytes shorter than that
    // end the loop, and the check on the last chunk type then catches them.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t size = be32(file, at);
        const std::string type = file.substr(at + 4, 4);
        const std::string data = file.substr(at + 8, size);
        // The CRC covers the chunk type and data but not the length field.
        const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
                                reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
        EXPECT_EQ(be32(file, at + 8 + size), uint32_t(crc)) << type;
        if (type == "IHDR") {
            d.width = be32(data, 0);
            d.height = be32(data, 4);
            // After width and height, IHDR must hold bit depth 8, colour type 2 (truecolour) and
            // zero for compression, filter and interlace.
            EXPECT_EQ(data.substr(8), std::string("\x08\x02\x00\x00\x00", 5));
        }
        // IDAT payloads are joined because one zlib stream may be split across several chunks.
        if (type == "IDAT") idat += data;
        last = type;
        at += 12 + size;
    }
    EXPECT_EQ(last, "IEND");
    // Each row is one filter byte plus three bytes per pixel; the 700-pixel-wide test gives 2101
    // bytes per row.
    std::vector<uint8_t> raw(size_t(d.height) * (1 + 3 * size_t(d.width)));
    uLongf length = uLongf(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &length, reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())), Z_OK);
    // Inflating to exactly the expected size rules out both short and oversized image data.
    EXPECT_EQ(length, raw.size());
    for (uint32_t y = 0; y < d.height; ++y) {
        const uint8_t* row = raw.data() + y * (1 + 3 * size_t(d.width));
        EXPECT_EQ(row[0], 0);
        for (uint32_t x = 0; x < d.width; ++x)
            d.pixels.push_back(uint32_t(row[1 + 3 * x]) << 16 | uint32_t(row[2 + 3 * x]) << 8 | row[3 + 3 * x]);
    }
    return d;
}

// The writer's output callback; the user pointer is the std::string that collects the file.
void append(void* user, const void* bytes, size_t size) { static_cast<std::string*>(user)->append(static_cast<const char*>(bytes), size); }

TEST(Png, RoundTripsThroughInflate) {
    // Wide enough that the compressed rows span several IDAT chunks.
    const int32_t w = 700, h = 300;
    std::vector<uint32_t> pixels(size_t(w) * h);
    uint32_t seed = 1;
    // Shifting the generator's value right by 8 keeps 24 bits, so every pixel fits the 0x00RRGGBB
    // form that the decoder returns.
    for (uint32_t& p : pixels) p = (seed = seed * 1103515245u + 12345u) >> 8;
    std::string file;
    ASSERT_TRUE(lg::encodePng(pixels.data(), w, h, size_t(w), append, &file));
    const Decoded d = readPng(file);
    EXPECT_EQ(d.width, uint32_t(w));
    EXPECT_EQ(d.height, uint32_t(h));
    EXPECT_EQ(d.pixels, pixels);
    // A zero width is rejected.
    EXPECT_FALSE(lg::encodePng(pixels.data(), 0, 1, 0, append, &file));
}

TEST(Png, PreviewIsTheTexelImageOfThePage) {
    // A 3 x 2 page, where each dot becomes a 4 x 4 block, should export as a 12 x 8 image.
    lgtest::App app(lgtest::settings(3, 2));
    app.dots(0)[0] = 3;
    app.dots(0)[4] = 1;
    app->editor.stencilmode = true;
    app->editor.drawingscheme = 2;
    lgtest::ScratchDir dir;
    lgtest::FakeDialogs dialogs;
    dialogs.attach(app);
    dialogs.savePath = dir.file("p.png");
    ASSERT_EQ(lg::exportActiveRange(app, lg::ExportKind::PngPreview), lg::ExportResult::Written);
    // The save dialog is expected to offer exactly one filter, PNG, with png as the default
    // extension.
    EXPECT_EQ(dialogs.labelsAndPatterns, (std::vector<std::pair<std::string, std::string>>{{"PNG", "*.png"}}));
    EXPECT_EQ(dialogs.defaultext, "png");
    const Decoded d = readPng(lgtest::readAll(dir.file("p.png")));
    EXPECT_EQ(d.width, 12u);
    EXPECT_EQ(d.height, 8u);
    lgtest::buildTexels(app);
    // 96 = 12 x 8 texels, compared in order with the decoded pixels.
    EXPECT_EQ(d.pixels, std::vector<uint32_t>(app->image.texels, app->image.texels + 96));
    EXPECT_EQ(d.pixels[4 * 12 + 4], lg::CHECKER_FIRST);  // stencil dot (1, 1): x XOR y even
}

// An APNG is told from a still PNG by its chunk heads alone; the CRCs are not looked at.
TEST(Png, HoldsAnimationOnlyWhenAcTLComesBeforeTheImageData) {
    const std::string sig("\x89PNG\r\n\x1a\n", 8);
    // Builds a chunk with a big-endian length, its type, its data and a zeroed CRC.
    const auto chunk = [](const char* type, const std::string& data) {
        const uint32_t n = uint32_t(data.size());
        return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + type + data + std::string(4, '\0');
    };
    const std::string ihdr = chunk("IHDR", std::string(13, '\x01'));
    const struct {
        const char* what;
        std::string bytes;
        bool animated;
    } cases[] = {
        {"acTL after IHDR", sig + ihdr + chunk("acTL", std::string(8, '\0')) + chunk("IDAT", "x"), true},
        {"acTL as the first chunk", sig + chunk("acTL", ""), true},
        {"still picture", sig + ihdr + chunk("IDAT", "x") + chunk("IEND", ""), false},
        {"acTL only after IDAT", sig + ihdr + chunk("IDAT", "x") + chunk("acTL", ""), false},
        {"IEND before any acTL", sig + chunk("IEND", "") + chunk("acTL", ""), false},
        {"acTL inside another chunk's data", sig + chunk("tEXt", "acTL") + chunk("IDAT", ""), false},
        {"not a PNG", "GIF89a" + ihdr, false},
        {"signature only", sig, false},
        {"cut inside a chunk head", sig + ihdr.substr(0, 6), false},
        {"length past the end", sig + std::string("\xff\xff\xff\xffIHDR", 8) + chunk("acTL", ""), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        lg::ByteReader reader = lg::memoryByteReader(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(lg::pngHoldsAnimation(reader), c.animated) << c.what;
    }
}

}  // namespace
