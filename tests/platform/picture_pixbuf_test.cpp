/*
 * Tests the pixbuf-based picture decoder by decoding small pictures from the test data folder and
 * checking their size and pixels. `Decoded` drives the decoder's function table: `load` fills a
 * `DecodedPicture`, `readRow` copies out one row, and `release` frees the picture. Pixels come out
 * as 0x00BBGGRR with red in the low byte; a pixel whose alpha is below half reads as 0xFFFFFFFF.
 * The last tests check the pixel limit: a JPEG can be decoded at a reduced scale, other formats
 * are refused, and damaged files give `NotPicture`.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture_pixbuf.h"
#include "scratch_dir.h"

namespace {

// Paths not starting with '/' are looked up in this folder; absolute paths are used as they stand.
const std::string PICTURES = LUMAGRID_TEST_DATA "/pictures/";

// A picture decoded for one test and released with it.
struct Decoded {
    // Declared before `picture`, `result` and `loaded`. Members are built in declaration order, so
    // `decoder` and `picture` exist before the constructor runs `load` into `result`.
    lg::PictureDecoder decoder = lg::pixbufPictureDecoder();
    lg::DecodedPicture picture;
    lg::PictureLoad result;
    bool loaded;
    // The default request's limit of `INT64_MAX` pixels never forces a reduction or a refusal.
    explicit Decoded(const std::string& path, lg::PictureRequest request = {false, INT64_MAX})
        : result(decoder.load(decoder.user, path.front() == '/' ? path.c_str() : (PICTURES + path).c_str(), request,
                              &picture)),
          loaded(result == lg::PictureLoad::Ok) {}
    ~Decoded() {
        // A failed load leaves `picture.handle` null, so `release` runs only after a successful
        // load.
        if (loaded) decoder.release(decoder.user, &picture);
    }
    uint32_t at(int x, int y) const {
        // Each call decodes the whole row `y` into a buffer of the picture's width and returns
        // entry `x`, so reading a pixel costs a full row.
        std::vector<uint32_t> row(size_t(picture.width));
        decoder.readRow(decoder.user, &picture, y, row.data());
        return row[size_t(x)];
    }
};

// The pattern of make-pictures.sh as 0x00BBGGRR, row by row.
constexpr uint32_t PATTERN[2][4] = {
    {0x000000FF, 0x0000FF00, 0x00FF0000, 0x001E140A},
    {0x00FFFFFF, 0x00000000, 0x00808080, 0x003264C8},
};

TEST(PixbufPictureDecoder, ReadsEveryInstalledFormatWithRedInTheLowByte) {
    const char* files[] = {"pattern.png", "pattern16.png", "pattern.bmp", "pattern.tiff", "pattern.tga",
                           "pattern.ppm", "pattern.xpm",   "pattern.ico", "animation.gif"};
    for (const char* file : files) {
        Decoded d(file);
        ASSERT_TRUE(d.loaded) << file;
        ASSERT_EQ(4, d.picture.width) << file;
        ASSERT_EQ(2, d.picture.height) << file;
        for (int y = 0; y < 2; ++y) {
            // Every format must reproduce `PATTERN` exactly, lossy quantization aside, since none
            // of these formats is lossy.
            for (int x = 0; x < 4; ++x) EXPECT_EQ(PATTERN[y][x], d.at(x, y)) << file << " at " << x << "," << y;
        }
    }
}

TEST(PixbufPictureDecoder, GreyPictureGivesEqualChannels) {
    Decoded d("grey.png");
    ASSERT_TRUE(d.loaded);
    const uint32_t expected[] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    // Each grey level is copied into all three channels; 0x55 becomes 0x555555.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(expected[x], d.at(x, 0)) << x;
}

TEST(PixbufPictureDecoder, JpegComesCloseToItsColours) {
    Decoded d("blocks.jpg");
    ASSERT_TRUE(d.loaded);
    ASSERT_EQ(16, d.picture.width);
    ASSERT_EQ(8, d.picture.height);
    const int expected[2][3] = {{200, 100, 50}, {10, 20, 30}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint32_t c = d.at(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                // Column 0 to 7 is the first colour and 8 to 15 the second, chosen by x / 8.
                // Shifting by 0, 8 and 16 picks out red, green and blue, each within 3 of its
                // encoded value.
                EXPECT_NEAR(expected[x / 8][channel], int(c >> (8 * channel) & 0xFF), 3) << x << "," << y;
            }
            // An opaque JPEG leaves the top byte 0.
            EXPECT_EQ(0u, c >> 24);
        }
    }
}

TEST(PixbufPictureDecoder, AlphaBelowHalfIsTransparent) {
    struct Case {
        const char* file;
        uint32_t expected[4];
    };
    const Case cases[] = {
        {"alpha.png", {0xFFFFFFFF, 0xFFFFFFFF, 0x001E140A, 0x001E140A}},
        {"alpha.gif", {0xFFFFFFFF, 0xFFFFFFFF, 0x001E140A, 0x001E140A}},
    };
    for (const Case& c : cases) {
        Decoded d(c.file);
        ASSERT_TRUE(d.loaded) << c.file;
        // Each file's first two pixels have alpha below half and read as 0xFFFFFFFF; the last two
        // are opaque and keep their colour with a top byte of 0.
        for (int x = 0; x < 4; ++x) EXPECT_EQ(c.expected[x], d.at(x, 0)) << c.file << " at " << x;
    }
}

TEST(PixbufPictureDecoder, FilesThatAreNoPictureDoNotLoad) {
    const char* files[] = {"not-a-picture.png", "truncated.png", "missing.png", ""};
    for (const char* file : files) {
        Decoded d(file);  // "" names the folder itself
        EXPECT_FALSE(d.loaded) << file;
        // The handle stays null whatever the cause: bad content, a truncated file, a missing file,
        // or a folder.
        EXPECT_EQ(nullptr, d.picture.handle) << file;
    }
}

// blocks.jpg without its quantization tables: its header gives the size, its pixels cannot
// be decoded at any size.
std::string jpegWithoutTables(const lgtest::ScratchDir& dir) {
    std::ifstream in(PICTURES + "blocks.jpg", std::ios::binary);
    const std::string jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string kept = jpeg.substr(0, 2);  // SOI
    size_t at = 2;
    // Each segment is a two-byte marker followed by a big-endian length that counts itself. For
    // length bytes 0x00 0x43 the segment spans 2 + 67 = 69 bytes.
    while (at + 4 <= jpeg.size()) {
        const auto marker = uint8_t(jpeg[at + 1]);
        const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
        if (marker == 0xDA) {  // the scan runs to the end
            kept += jpeg.substr(at);
            break;
        }
        // Only the quantization table segments (0xDB) are dropped; all others are copied
        // unchanged.
        if (marker != 0xDB) kept += jpeg.substr(at, 2 + length);
        at += 2 + length;
    }
    return dir.write("no-tables.jpg", kept);
}

// Above the request's limit a JPEG decodes at the first of 1/2, 1/4, 1/8 that fits (blocks.jpg
// is 16 x 8); a picture that no reduction brings within it, or of another format, is refused
// with its stored size; a JPEG that fits reduced but cannot be decoded is no picture.
TEST(PixbufPictureDecoder, AboveTheLimitJpegDecodesReducedOrIsRefused) {
    lgtest::ScratchDir dir;
    const std::string damaged = jpegWithoutTables(dir);
    struct Case {
        std::string file;
        int64_t maxpixels;
        lg::PictureLoad want;
        int32_t width, height;
    };
    // Trace: 128 pixels fits 16 x 8; at 127 the half scale gives 8 x 4 = 32; at 31 it takes a
    // quarter, 4 x 2 = 8; at 2 an eighth gives 2 x 1; at 1 nothing fits. The PNG's 8 pixels exceed
    // 7 and it has no reduced scale, so it is refused.
    const Case cases[] = {
        {"blocks.jpg", 128, lg::PictureLoad::Ok, 16, 8},
        {"blocks.jpg", 127, lg::PictureLoad::Ok, 8, 4},
        {"blocks.jpg", 31, lg::PictureLoad::Ok, 4, 2},
        {"blocks.jpg", 2, lg::PictureLoad::Ok, 2, 1},
        {"blocks.jpg", 1, lg::PictureLoad::TooLarge, 16, 8},
        {"pattern.png", 7, lg::PictureLoad::TooLarge, 4, 2},
        {damaged, 128, lg::PictureLoad::NotPicture, 0, 0},
        {damaged, 32, lg::PictureLoad::NotPicture, 0, 0},
    };
    for (const Case& c : cases) {
        Decoded d(c.file, {false, c.maxpixels});
        EXPECT_EQ(c.want, d.result) << c.file << " within " << c.maxpixels;
        EXPECT_EQ(c.width, d.picture.width) << c.file << " within " << c.maxpixels;
        EXPECT_EQ(c.height, d.picture.height) << c.file << " within " << c.maxpixels;
    }
}

TEST(PixbufPictureDecoder, ReleaseEmptiesThePicture) {
    Decoded d("pattern.png");
    ASSERT_TRUE(d.loaded);
    d.decoder.release(d.decoder.user, &d.picture);
    // Cleared so that the destructor does not release the picture a second time.
    d.loaded = false;
    EXPECT_EQ(nullptr, d.picture.handle);
    EXPECT_EQ(0, d.picture.width);
}

}  // namespace
