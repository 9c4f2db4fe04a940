#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "formats/gif.h"
#include "gif_writer.h"

namespace {

using Bytes = lgtest::GifBytes;
using Codes = lgtest::LzwCodes;
using lgtest::packCodes;
using lgtest::rootCodes;

struct Decoded {
    lg::LzwResult result;
    Bytes indices;
};

constexpr uint8_t UNTOUCHED = 0x77;

// Decodes the whole image twice: into rows of its own width, and into rows with one byte of
// room after each, which makes the decoder walk strings instead of copying earlier output.
// Both must agree, and validation alone must come to the same result.
Decoded decode(uint32_t m, uint32_t width, uint32_t height, bool interlaced, const Bytes& data) {
    Bytes padded = data;
    padded.resize(data.size() + 4, 0);
    const lg::LzwImage image{padded.data(), data.size(), m, width, height, interlaced};
    auto tables = std::make_unique<lg::LzwTables>();
    Decoded d{lg::LzwResult::Rejected, Bytes(size_t(width) * height, UNTOUCHED)};
    d.result = lg::decodeLzw(image, d.indices.data(), width, width, height, *tables);

    Bytes wide(size_t(width + 1) * height, UNTOUCHED);
    EXPECT_EQ(lg::decodeLzw(image, wide.data(), width + 1, width, height, *tables), d.result);
    for (size_t y = 0; y < height; ++y)
        EXPECT_TRUE(std::equal(d.indices.begin() + long(y * width), d.indices.begin() + long((y + 1) * width),
                               wide.begin() + long(y * (width + 1))))
            << "row " << y;
    EXPECT_EQ(lg::decodeLzw(image, nullptr, 0, 0, 0, *tables), d.result);
    return d;
}

TEST(LzwDecoder, CodeStreams) {
    using R = lg::LzwResult;
    const uint8_t u = UNTOUCHED;
    struct Case {
        const char* what;
        uint32_t m, width;
        Codes codes;
        R result;
        Bytes indices;
    };
    const Case cases[] = {
        // 258 is "1 2"; 260 arrives before it is in the table: "1 2" and its first character.
        {"clear a b 258 260", 8, 7, {256, 1, 2, 258, 260, 257}, R::Complete, {1, 2, 1, 2, 1, 2, 1}},
        {"no leading clear: the first code adds no entry", 8, 4, {1, 2, 258, 257}, R::Complete, {1, 2, 1, 2}},
        {"a string past the last pixel is cut", 8, 6, {256, 1, 2, 258, 260}, R::Complete, {1, 2, 1, 2, 1, 2}},
        {"end code before the last pixel", 8, 4, {256, 1, 2, 257, 3}, R::EndedEarly, {1, 2, u, u}},
        {"data end before the last pixel", 8, 4, {256, 1, 2}, R::DataEnded, {1, 2, u, u}},
        {"no data at all", 8, 2, {}, R::DataEnded, {u, u}},
        {"code past the table as the first code", 8, 2, {256, 258}, R::Rejected, {u, u}},
        {"code past the table right after a clear", 8, 3, {256, 1, 256, 259}, R::Rejected, {1, u, u}},
        {"code past the table without clear", 8, 2, {300}, R::Rejected, {u, u}},
        // 300 is beyond nextfree: "1 1" like 258 would be, and 259 then extends 258.
        {"code beyond nextfree extends the previous string", 8, 7, {256, 1, 300, 2, 259}, R::Complete,
         {1, 1, 1, 2, 1, 1, 2}},
        {"clear in the middle restarts the table", 8, 6, {256, 5, 6, 256, 7, 8, 258}, R::Complete, {5, 6, 7, 8, 7, 8}},
        // m = 2: roots 0..3, clear 4, end 5; the width grows from 3 to 4 bits at entry 8.
        {"small code size", 2, 10, {4, 0, 1, 2, 3, 6, 8, 9, 5}, R::Complete, {0, 1, 2, 3, 0, 1, 2, 3, 3, 0}},
        {"minimum code size 11", 11, 3, {2048, 2047, 5, 2050, 2049}, R::Complete, {0xFF, 5, 0xFF}},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.m, c.width, 1, false, packCodes(c.m, c.codes));
        EXPECT_EQ(int(d.result), int(c.result)) << c.what;
        EXPECT_EQ(d.indices, c.indices) << c.what;
    }
}

TEST(LzwDecoder, RejectsEmptyImagesAndCodeSizesAbove11) {
    const Bytes data = packCodes(8, {256, 1, 257});
    EXPECT_EQ(decode(8, 0, 1, false, data).result, lg::LzwResult::Rejected);
    EXPECT_EQ(decode(8, 1, 0, false, data).result, lg::LzwResult::Rejected);
    EXPECT_EQ(decode(12, 1, 1, false, Bytes{0x00, 0x10, 0x01}).result, lg::LzwResult::Rejected);
}

// Without clear codes the table grows past 4,096 entries while codes stay 12 bits wide;
// entries made early stay usable, and only reaching 65,536 entries fails.
TEST(LzwDecoder, TwelveBitCodesPastAFullTable) {
    Bytes pixels;
    for (uint32_t i = 0; i < 5000; ++i) pixels.push_back(uint8_t(i * 7));
    Codes codes{256};
    codes.insert(codes.end(), pixels.begin(), pixels.end());
    codes.push_back(258);  // the first two pixels, long after the table passed 4,096
    codes.push_back(300);
    pixels.insert(pixels.end(), {pixels[0], pixels[1], pixels[42], pixels[43]});
    const Decoded d = decode(8, uint32_t(pixels.size()), 1, false, packCodes(8, codes));
    EXPECT_EQ(d.result, lg::LzwResult::Complete);
    EXPECT_EQ(d.indices, pixels);

    // k root codes after the clear leave nextfree at 257 + k.
    auto roots = [](uint32_t count, bool clearhalfway) {
        Codes c{256};
        for (uint32_t i = 0; i < count; ++i) {
            if (clearhalfway && i == count / 2) c.push_back(256);
            c.push_back(i & 0xFF);
        }
        return c;
    };
    EXPECT_EQ(decode(8, 32639, 2, false, packCodes(8, roots(65278, false))).result, lg::LzwResult::Complete);
    EXPECT_EQ(decode(8, 2251, 29, false, packCodes(8, roots(65279, false))).result, lg::LzwResult::Rejected);
    EXPECT_EQ(decode(8, 2251, 29, false, packCodes(8, roots(65279, true))).result, lg::LzwResult::Complete);
}

TEST(LzwDecoder, InterlacedRowOrder) {
    const std::vector<std::vector<uint32_t>> orders = {
        {0, 4, 2, 1, 3},
        {0, 1},
        {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15},
        {0},
        {0, 2, 1},
    };
    for (const auto& order : orders) {
        const auto height = uint32_t(order.size());
        Bytes pixels;  // row k of the data holds k, k + 100
        for (uint32_t k = 0; k < height; ++k) pixels.insert(pixels.end(), {uint8_t(k), uint8_t(k + 100)});
        const Decoded d = decode(8, 2, height, true, packCodes(8, rootCodes(8, pixels)));
        ASSERT_EQ(d.result, lg::LzwResult::Complete) << height;
        for (uint32_t k = 0; k < height; ++k) {
            EXPECT_EQ(d.indices[2 * order[k]], k) << "height " << height << ", data row " << k;
            EXPECT_EQ(d.indices[2 * order[k] + 1], k + 100) << "height " << height << ", data row " << k;
        }
    }
    // Strings that run over the end of a row continue on the next row of the pass.
    const Decoded d = decode(8, 3, 3, true, packCodes(8, {256, 1, 2, 258, 260, 3, 4}));
    EXPECT_EQ(d.result, lg::LzwResult::Complete);
    EXPECT_EQ(d.indices, (Bytes{1, 2, 1, /* row 1 */ 1, 3, 4, /* row 2 */ 2, 1, 2}));
}

// Only the kept corner is written, also when strings run through it.
TEST(LzwDecoder, KeepsOnlyTheTopLeftCorner) {
    const Bytes data = packCodes(8, {256, 1, 2, 258, 260, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    for (bool interlaced : {false, true}) {
        Bytes padded = data;
        padded.resize(data.size() + 4, 0);
        const lg::LzwImage image{padded.data(), data.size(), 8, 4, 5, interlaced};
        auto tables = std::make_unique<lg::LzwTables>();
        Bytes corner(2 * 3, UNTOUCHED);
        EXPECT_EQ(lg::decodeLzw(image, corner.data(), 2, 2, 3, *tables), lg::LzwResult::Complete);
        // Data rows: 1 2 1 2 | 1 2 1 3 | 4 5 6 7 | 8 9 10 11 | (end); interlaced, rows 0 4 2 1 3.
        const Bytes expected = interlaced ? Bytes{1, 2, 8, 9, 4, 5} : Bytes{1, 2, 1, 2, 4, 5};
        EXPECT_EQ(corner, expected) << interlaced;
    }
}

// ---- Whole files -----------------------------------------------------------------------------

using lgtest::gifControl;
using lgtest::gifHeader;
using lgtest::gifImage;

struct Composed {
    uint32_t framecount;
    std::vector<lg::GifFrame> frames;
    std::vector<std::vector<uint32_t>> canvases;  // after each frame
};

// Reads the bytes and composes every frame onto one canvas that starts filled with `start`;
// with a path, through that file (readGif reads it again for each frame).
Composed compose(const Bytes& file, uint32_t start = 0, const std::string& path = "") {
    lg::GifAnimation gif;
    Composed c;
    if (path.empty()) {
        lg::readGifMemory(file.data(), file.size(), gif);
        c.framecount = gif.framecount;
    } else {
        lgtest::writeAll(path, std::string(file.begin(), file.end()));
        lg::readGif(path.c_str(), gif);
        c.framecount = gif.framecount;
    }
    c.frames.assign(gif.frames, gif.frames + gif.framecount);
    std::vector<uint32_t> canvas(size_t(gif.screenwidth) * gif.screenheight, start);
    for (uint32_t i = 0; i < c.framecount; ++i) {
        EXPECT_TRUE(lg::composeNextFrame(gif, canvas.data()));
        c.canvases.push_back(canvas);
    }
    EXPECT_FALSE(lg::composeNextFrame(gif, canvas.data()));
    lg::releaseGif(gif);
    return c;
}

constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
constexpr uint32_t MARKER = 0xFF000000;

TEST(GifReader, SignatureNeedsOnlyGI) {
    using R = lg::GifResult;
    struct Case {
        const char* signature;
        R result;
    };
    const Case cases[] = {{"GIF89a", R::Ok}, {"GIF87a", R::Ok}, {"GIzzzz", R::Ok}, {"GXF89a", R::NotGif}, {"gif89a", R::NotGif}};
    for (const Case& c : cases) {
        Bytes b = gifHeader(2, 1, 0x80, {RED, GREEN});
        std::copy(c.signature, c.signature + 6, b.begin());
        gifImage(b, {.width = 2, .packed = 0, .m = 2, .pixels = {1, 0}});
        b.push_back(0x3B);
        lg::GifAnimation gif;
        EXPECT_EQ(lg::readGifMemory(b.data(), b.size(), gif), c.result) << c.signature;
        EXPECT_EQ(gif.framecount, c.result == R::Ok ? 1u : 0u) << c.signature;
        EXPECT_EQ(gif.screenwidth, c.result == R::Ok ? 2u : 0u) << c.signature;
        lg::releaseGif(gif);
    }
    lg::GifAnimation gif;
    const Bytes shorter = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x00, 0};  // no aspect byte
    EXPECT_EQ(lg::readGifMemory(shorter.data(), shorter.size(), gif), R::Truncated);
    EXPECT_EQ(gif.screenwidth, 0u);
    EXPECT_EQ(lg::readGif("/nonexistent/x.gif", gif), R::CannotOpen);
    EXPECT_EQ(gif.screenwidth, 0u);
}

TEST(GifReader, RefusesAnUnexpectedScreenBeforeDecoding) {
    Bytes b = gifHeader(4, 2, 0x80, {RED, GREEN});
    gifImage(b, {.width = 4, .height = 2, .m = 2, .pixels = {0, 1, 0, 1, 1, 0, 1, 0}});
    lg::GifAnimation gif;
    const lg::GifScreen dmd{128, 32};
    EXPECT_EQ(lg::readGifMemory(b.data(), b.size(), gif, &dmd), lg::GifResult::OtherScreen);
    EXPECT_EQ(gif.framecount, 0u);
    EXPECT_EQ(gif.screenwidth, 4u);
    EXPECT_EQ(gif.screenheight, 2u);
    const lg::GifScreen same{4, 2};
    EXPECT_EQ(lg::readGifMemory(b.data(), b.size(), gif, &same), lg::GifResult::Ok);
    EXPECT_EQ(gif.framecount, 1u);
    lg::releaseGif(gif);
}

TEST(GifReader, GraphicControlExtensionAppliesToTheNextImageOnly) {
    Bytes b = gifHeader(1, 1, 0x80, {RED, GREEN});
    gifControl(b, 0x01 | 1 << 2, 7, 1);  // transparent index 1, disposal 1, 70 ms
    gifImage(b, {.m = 2, .pixels = {0}});
    gifImage(b, {.m = 2, .pixels = {0}});
    gifControl(b, 0x00 | 2 << 2, 3, 1);  // bit 0 clear: index byte means nothing
    gifImage(b, {.m = 2, .pixels = {1}});
    gifControl(b, 0x01, 5, 0);
    gifControl(b, 0x00 | 3 << 2, 9, 0);  // replaces the one before
    gifImage(b, {.m = 2, .pixels = {1}});
    b.push_back(0x3B);
    const Composed c = compose(b);
    ASSERT_EQ(c.framecount, 4u);
    struct Expected {
        int32_t transparentindex;
        uint32_t delayms;
        bool hasdisposal;
    };
    const Expected expected[] = {{1, 70, true}, {-1, 0, false}, {-1, 30, true}, {-1, 90, true}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.frames[i].transparentindex, expected[i].transparentindex) << i;
        EXPECT_EQ(c.frames[i].delayms, expected[i].delayms) << i;
        EXPECT_EQ(c.frames[i].hasdisposal, expected[i].hasdisposal) << i;
    }
    EXPECT_EQ(c.canvases[2][0], GREEN);  // index 1 is not transparent without bit 0
}

// A transparent dot paints the marker without disposal and keeps what is below with any.
TEST(GifReader, TransparentDotsWithAndWithoutDisposal) {
    for (uint8_t disposal = 0; disposal < 8; ++disposal) {
        Bytes b = gifHeader(3, 1, 0x81, {RED, GREEN, BLUE, WHITE});
        gifImage(b, {.width = 3, .m = 2, .pixels = {0, 0, 0}});
        gifControl(b, uint8_t(0x01 | disposal << 2), 0, 2);
        gifImage(b, {.width = 3, .m = 2, .pixels = {2, 1, 3}});
        b.push_back(0x3B);
        const Composed c = compose(b);
        ASSERT_EQ(c.framecount, 2u);
        const uint32_t behind = disposal ? RED : MARKER;
        EXPECT_EQ(c.canvases[1], (std::vector<uint32_t>{behind, GREEN, WHITE})) << int(disposal);
    }
}

TEST(GifReader, ColourTables) {
    struct Case {
        const char* what;
        Bytes file;
        std::vector<uint32_t> expected;
    };
    std::vector<Case> cases;
    {
        Bytes b = gifHeader(3, 1, 0x07);  // no global table, N = 7
        gifImage(b, {.width = 3, .pixels = {200, 0, 255}});
        cases.push_back({"grey ramp", b, {0xC8C8C8, 0x000000, 0xFFFFFF}});
    }
    {
        Bytes b = gifHeader(2, 1, 0x00);  // no table and N = 0: still grey, the ramp has 256 entries
        gifImage(b, {.width = 2, .pixels = {200, 17}});
        cases.push_back({"grey ramp, N = 0", b, {0xC8C8C8, 0x111111}});
    }
    {
        Bytes b = gifHeader(4, 1, 0x80, {RED, GREEN});  // 2 entries, indices 2 and 3 have none
        gifImage(b, {.width = 4, .m = 2, .pixels = {1, 2, 3, 0}});
        cases.push_back({"index beyond the global table", b, {GREEN, 0, 0, RED}});
    }
    {
        Bytes b = gifHeader(4, 1, 0x80, {RED, GREEN});
        gifImage(b, {.width = 4, .packed = 0x81, .localtable = {BLUE, WHITE, 0x123456, 0x654321}, .m = 2,
                  .pixels = {3, 2, 1, 0}});
        gifImage(b, {.left = 3, .m = 2, .pixels = {3}});  // back on the global table
        cases.push_back({"local table, then the global one", b, {0x654321, 0x123456, WHITE, 0}});
    }
    for (const Case& c : cases) {
        const Composed composed = compose(c.file, 0xABCDEF);
        ASSERT_FALSE(composed.canvases.empty()) << c.what;
        EXPECT_EQ(composed.canvases.back(), c.expected) << c.what;
    }
}

TEST(GifReader, SkipsOtherExtensionsAndStrayBytes) {
    Bytes b = gifHeader(2, 1, 0x80, {RED, GREEN});
    b.insert(b.end(), {0x00, 0x42});                                  // stray bytes
    b.insert(b.end(), {0x21, 0xFE, 3, 'h', 'i', '!', 0});            // comment
    b.insert(b.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                       3, 1, 0, 0, 0});                              // application extension
    gifImage(b, {.width = 2, .m = 2, .pixels = {1, 0}});
    b.insert(b.end(), {0x21, 0x01, 2, 0x2C, 0x3B, 0});  // plain text: its bytes look like blocks
    b.push_back(0x13);
    gifImage(b, {.width = 2, .m = 2, .pixels = {0, 1}});
    b.push_back(0x3B);
    b.insert(b.end(), {0x2C, 0, 0});  // after the trailer: never read
    const Composed c = compose(b);
    ASSERT_EQ(c.framecount, 2u);
    EXPECT_EQ(c.canvases[0], (std::vector<uint32_t>{GREEN, RED}));
    EXPECT_EQ(c.canvases[1], (std::vector<uint32_t>{RED, GREEN}));
}

TEST(GifReader, DropsRejectedImagesAndGoesOn) {
    Bytes b = gifHeader(2, 1, 0x80, {RED, GREEN});
    gifImage(b, {.width = 2, .m = 12, .codes = {4096, 1, 0, 4097}});  // code size above 11
    gifImage(b, {.width = 2, .m = 2, .codes = {4, 6}});                // past the table, no previous code
    gifImage(b, {.width = 0, .m = 2, .pixels = {}});                   // no pixels
    gifImage(b, {.width = 2, .m = 2, .pixels = {1, 1}});
    b.push_back(0x3B);
    const Composed c = compose(b);
    ASSERT_EQ(c.framecount, 1u);
    EXPECT_EQ(c.canvases[0], (std::vector<uint32_t>{GREEN, GREEN}));
}

// Pixels that an early end code or the end of the data leave undecoded are index 0.
TEST(GifReader, ImagesCutShortKeepIndexZero) {
    Bytes ended = gifHeader(3, 1, 0x80, {RED, GREEN});
    gifImage(ended, {.width = 3, .m = 2, .codes = {4, 1, 5}});
    ended.push_back(0x3B);

    Bytes cut = gifHeader(3, 1, 0x80, {RED, GREEN});
    gifImage(cut, {.width = 3, .m = 2, .codes = {4, 1}, .close = false});  // file ends in the data
    Bytes overlong = cut;
    overlong[cut.size() - packCodes(2, {4, 1}).size() - 1] = 200;  // a sub-block larger than the file

    Bytes notrailer = gifHeader(3, 1, 0x80, {RED, GREEN});
    gifImage(notrailer, {.width = 3, .m = 2, .pixels = {1, 1, 1}});
    gifImage(notrailer, {.width = 1, .m = 2, .pixels = {1}});

    for (const Bytes* file : {&ended, &cut, &overlong}) {
        const Composed c = compose(*file, 0xABCDEF);
        ASSERT_EQ(c.framecount, 1u);
        EXPECT_EQ(c.canvases[0], (std::vector<uint32_t>{GREEN, RED, RED}));
    }
    EXPECT_EQ(compose(notrailer).framecount, 2u);

    // Interlaced: the two rows that arrive are rows 0 and 4.
    Bytes interlaced = gifHeader(1, 5, 0x80, {RED, GREEN});
    gifImage(interlaced, {.width = 1, .height = 5, .packed = 0x40, .m = 2, .codes = {4, 1, 1, 5}});
    const Composed c = compose(interlaced, 0xABCDEF);
    ASSERT_EQ(c.framecount, 1u);
    EXPECT_EQ(c.canvases[0], (std::vector<uint32_t>{GREEN, RED, RED, RED, GREEN}));
}

// Frames are clipped at the screen's edges; nothing lands in the next row or past the end.
TEST(GifReader, FramesAreClippedToTheScreen) {
    const uint32_t x = 0xABCDEF;
    Bytes b = gifHeader(4, 3, 0x81, {RED, GREEN, BLUE, WHITE});
    gifImage(b, {.left = 2, .top = 1, .width = 3, .height = 3, .m = 2, .pixels = {1, 2, 3, 2, 3, 1, 3, 1, 2}});
    gifImage(b, {.left = 4, .top = 0, .width = 2, .height = 1, .m = 2, .pixels = {1, 1}});  // right of the screen
    gifImage(b, {.left = 0, .top = 3, .width = 1, .height = 1, .m = 2, .pixels = {1}});     // below it
    gifImage(b, {.left = 3, .top = 0, .width = 3, .height = 5, .packed = 0x40, .m = 2,       // interlaced
              .pixels = {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1, 2, 3}});
    b.push_back(0x3B);
    const Composed c = compose(b, x);
    ASSERT_EQ(c.framecount, 4u);
    EXPECT_EQ(c.canvases[0], (std::vector<uint32_t>{x, x, x, x,  //
                                                    x, x, GREEN, BLUE,  //
                                                    x, x, BLUE, WHITE}));
    EXPECT_EQ(c.canvases[2], c.canvases[0]);
    // Data rows land on rows 0, 4, 2, 1, 3: screen rows 0..2 get data rows 0, 3 and 2.
    EXPECT_EQ(c.canvases[3], (std::vector<uint32_t>{x, x, x, GREEN,  //
                                                    x, x, GREEN, RED,  //
                                                    x, x, BLUE, WHITE}));
}

// A frame claiming 65535 x 65535 dots with a few bytes of data: kept, decoded as far as the
// screen shows it, and nothing sized by its claim.
TEST(GifReader, HugeFrameOnASmallScreen) {
    Bytes b = gifHeader(3, 2, 0x80, {RED, GREEN});
    gifImage(b, {.width = 65535, .height = 65535, .m = 2, .pixels = {1, 0, 1, 1}});
    gifImage(b, {.width = 65535, .height = 65535, .packed = 0x40, .m = 2, .pixels = {1, 1, 1, 0}});
    b.push_back(0x3B);
    const Composed c = compose(b, 0xABCDEF);
    ASSERT_EQ(c.framecount, 2u);
    EXPECT_EQ(c.canvases[0], (std::vector<uint32_t>{GREEN, RED, GREEN, RED, RED, RED}));
    EXPECT_EQ(c.canvases[1], (std::vector<uint32_t>{GREEN, GREEN, GREEN, RED, RED, RED}));
}

// Every prefix of a valid file reads without fault, and a longer prefix never keeps fewer
// frames than a shorter one.
TEST(GifReader, EveryTruncationReadsSafely) {
    Bytes b = gifHeader(3, 2, 0x81, {RED, GREEN, BLUE, WHITE});
    b.insert(b.end(), {0x21, 0xFE, 2, 'o', 'k', 0});
    gifControl(b, 0x05, 4, 3);
    gifImage(b, {.width = 3, .height = 2, .m = 2, .pixels = {0, 1, 2, 3, 2, 1}});
    gifImage(b, {.left = 1, .width = 2, .height = 2, .packed = 0xC0, .localtable = {WHITE, BLUE}, .m = 2,
              .codes = {4, 1, 0, 6, 5}});
    gifImage(b, {.width = 3, .height = 2, .m = 2, .pixels = {3, 3, 3, 3, 3, 3}});
    b.push_back(0x3B);
    lgtest::ScratchDir dir;
    uint32_t previous = 0;
    for (size_t n = 0; n <= b.size(); ++n) {
        const Bytes prefix(b.begin(), b.begin() + long(n));
        const Composed fromMemory = compose(prefix);
        const Composed fromFile = compose(prefix, 0, dir.file("prefix.gif"));
        EXPECT_GE(fromMemory.framecount, previous) << n;
        EXPECT_EQ(fromFile.framecount, fromMemory.framecount) << n;
        EXPECT_EQ(fromFile.canvases, fromMemory.canvases) << n;
        previous = fromMemory.framecount;
    }
    EXPECT_EQ(previous, 3u);
}

// A file is read through a window of its bytes: frames, local tables, extensions and data
// chains that straddle the window's edges, and frames that go back to the global table, come
// out as from the same bytes in memory.
TEST(GifReader, LongFileReadsAsFromMemory) {
    std::vector<uint32_t> global(256), local(256);
    for (uint32_t i = 0; i < 256; ++i) {
        global[i] = i * 0x010203u & 0xFFFFFF;
        local[i] = (255 - i) * 0x030201u & 0xFFFFFF;
    }
    Bytes b = gifHeader(24, 6, 0xF7, global);
    uint32_t seed = 1;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int f = 0; f < 160; ++f) {
        const size_t comment = next() % 2000;  // moves the frames across the window's edges
        b.insert(b.end(), {0x21, 0xFE});
        for (size_t k = 0; k < comment; k += 255) {
            const size_t n = std::min<size_t>(255, comment - k);
            b.push_back(uint8_t(n));
            b.insert(b.end(), n, 'c');
        }
        b.push_back(0);
        if (f % 3 == 0) gifControl(b, 0x01, 4, uint8_t(next()));
        Bytes pixels(24 * 6);
        for (uint8_t& p : pixels) p = uint8_t(next());
        const bool own = f % 2 == 1;
        gifImage(b, {.width = 24, .height = 6, .packed = uint8_t(own ? 0x87 : 0x00),
                     .localtable = own ? local : std::vector<uint32_t>{}, .pixels = pixels});
    }
    b.push_back(0x3B);
    ASSERT_GT(b.size(), size_t(3) << 16);
    lgtest::ScratchDir dir;
    const Composed fromfile = compose(b, 0, dir.file("long.gif"));
    const Composed frommemory = compose(b);
    ASSERT_EQ(fromfile.framecount, 160u);
    EXPECT_TRUE(fromfile.canvases == frommemory.canvases);
}

// A file is read again for each frame: one cut short after it was read composes what is
// left of it (colours it lost black, data it lost index 0) and reads nothing past its end.
TEST(GifReader, FileCutShortWhileComposing) {
    // Long comments around the images keep them out of any read buffer.
    auto comment = [](Bytes& b) {
        b.insert(b.end(), {0x21, 0xFE});
        for (int k = 0; k < 256; ++k) {
            b.push_back(255);
            b.insert(b.end(), 255, 'x');
        }
        b.push_back(0);
    };
    Bytes b = gifHeader(2, 1, 0x80, {RED, GREEN});
    comment(b);
    gifImage(b, {.width = 2, .packed = 0x80, .localtable = {BLUE, WHITE}, .m = 2, .pixels = {1, 0}});
    gifImage(b, {.width = 2, .m = 2, .pixels = {1, 1}});
    comment(b);
    b.push_back(0x3B);
    lgtest::ScratchDir dir;
    const std::string path = dir.file("cut.gif");
    lgtest::writeAll(path, std::string(b.begin(), b.end()));
    lg::GifAnimation gif;
    ASSERT_EQ(lg::readGif(path.c_str(), gif), lg::GifResult::Ok);
    ASSERT_EQ(gif.framecount, 2u);
    std::filesystem::resize_file(path, 14);  // the header and one colour byte remain
    std::vector<uint32_t> canvas(2, WHITE);
    EXPECT_TRUE(lg::composeNextFrame(gif, canvas.data()));
    EXPECT_EQ(canvas, (std::vector<uint32_t>{0, 0}));  // index 0 of a lost local table
    EXPECT_TRUE(lg::composeNextFrame(gif, canvas.data()));
    EXPECT_EQ(canvas, (std::vector<uint32_t>{0xFF0000, 0xFF0000}));  // only RED's red byte is left
    EXPECT_FALSE(lg::composeNextFrame(gif, canvas.data()));
    lg::releaseGif(gif);
}

// ---- Files made by another encoder, against its own reading of them ------------------------

TEST(GifReader, MatchesImageMagickFrames) {
    struct Case {
        const char* name;
        uint32_t frames;
    };
    for (const Case& c : {Case{"anim128x32", 4}, Case{"interlaced61x29", 1}}) {
        const std::string base = std::string(LUMAGRID_TEST_DATA) + "/gif/" + c.name;
        uint32_t w = 0, h = 0;
        const std::vector<uint32_t> golden = lgtest::readPpm(base + ".ppm", w, h);
        ASSERT_FALSE(golden.empty()) << c.name;

        lg::GifAnimation gif;
        ASSERT_EQ(lg::readGif((base + ".gif").c_str(), gif), lg::GifResult::Ok) << c.name;
        ASSERT_EQ(gif.framecount, c.frames) << c.name;
        ASSERT_EQ(gif.screenwidth, w);
        ASSERT_EQ(gif.screenheight * c.frames, h);
        const size_t area = size_t(w) * gif.screenheight;
        std::vector<uint32_t> canvas(area, 0);
        for (uint32_t f = 0; f < c.frames; ++f) {
            ASSERT_TRUE(lg::composeNextFrame(gif, canvas.data()));
            const std::vector<uint32_t> expected(golden.begin() + long(f * area), golden.begin() + long((f + 1) * area));
            EXPECT_EQ(canvas, expected) << c.name << " frame " << f;
        }
        lg::releaseGif(gif);
    }
}

// Files other encoders write, made at test time, and the same files broken the ways files
// from the web are: each read gives the result that says what is wrong with it.
TEST(GifReader, SaysWhatIsWrongWithFilesOtherEncodersWrote) {
    for (const char* tool : {"/usr/bin/convert", "/usr/bin/gifsicle", "/usr/bin/ffmpeg"})
        if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
    lgtest::ScratchDir dir;
    auto run = [&](const std::string& command) { ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command; };
    const std::string magick = dir.file("magick.gif"), sicle = dir.file("gifsicle.gif"), ff = dir.file("ffmpeg.gif");
    run("/usr/bin/convert -size 6x4 xc:red -fill blue -draw 'point 1,1' " + magick);
    run("/usr/bin/gifsicle --loopcount=forever --delay 10 " + magick + " " + magick + " -o " + sicle);
    run("/usr/bin/ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=8x4:rate=5 -frames:v 3 -y " + ff);
    run("/usr/bin/convert -size 6x4 xc:red PNG:" + dir.file("png-named.gif"));

    // What an encoder wrote, with a part of it taken away or spoilt.
    const std::string bytes = lgtest::readAll(sicle);
    const size_t image = bytes.find('\x2C', 13);  // gifsicle writes no extension holding a 0x2C
    ASSERT_NE(image, std::string::npos);
    lgtest::writeAll(dir.file("cut.gif"), bytes.substr(0, 10));
    lgtest::writeAll(dir.file("no-image.gif"), bytes.substr(0, image) + "\x3B");
    std::string spoilt = lgtest::readAll(magick);
    const size_t first = spoilt.find('\x2C', 13);
    ASSERT_NE(first, std::string::npos);
    spoilt[first + 10] = 12;  // an LZW code size no image may have
    lgtest::writeAll(dir.file("bad-codes.gif"), spoilt);

    using R = lg::GifResult;
    const struct {
        const char* name;
        R result;
        uint32_t frames;
    } cases[] = {
        {"magick.gif", R::Ok, 1},        {"gifsicle.gif", R::Ok, 2},     {"ffmpeg.gif", R::Ok, 3},
        {"png-named.gif", R::NotGif, 0}, {"cut.gif", R::Truncated, 0},   {"no-image.gif", R::NoImage, 0},
        {"bad-codes.gif", R::NoDecodableImage, 0}, {"missing.gif", R::CannotOpen, 0},
    };
    for (const auto& c : cases) {
        lg::GifAnimation gif;
        EXPECT_EQ(lg::readGif(dir.file(c.name).c_str(), gif), c.result) << c.name;
        EXPECT_EQ(gif.framecount, c.frames) << c.name;
        lg::releaseGif(gif);
    }
    EXPECT_STREQ(lg::gifResultMessage(R::NotGif), "is not a GIF file");
}

}  // namespace
