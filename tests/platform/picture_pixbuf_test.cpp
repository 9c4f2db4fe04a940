#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/picture_pixbuf.h"

namespace {

const std::string PICTURES = LUMAGRID_TEST_DATA "/pictures/";

// A picture decoded for one test and released with it.
struct Decoded {
    lg::PictureDecoder decoder = lg::pixbufPictureDecoder();
    lg::DecodedPicture picture;
    lg::PictureLoad result;
    bool loaded;
    explicit Decoded(const std::string& path, lg::PictureRequest request = {false, INT64_MAX})
        : result(decoder.load(decoder.user, path.front() == '/' ? path.c_str() : (PICTURES + path).c_str(), request,
                              &picture)),
          loaded(result == lg::PictureLoad::Ok) {}
    ~Decoded() {
        if (loaded) decoder.release(decoder.user, &picture);
    }
    uint32_t at(int x, int y) const {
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
            for (int x = 0; x < 4; ++x) EXPECT_EQ(PATTERN[y][x], d.at(x, y)) << file << " at " << x << "," << y;
        }
    }
}

TEST(PixbufPictureDecoder, GreyPictureGivesEqualChannels) {
    Decoded d("grey.png");
    ASSERT_TRUE(d.loaded);
    const uint32_t expected[] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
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
                EXPECT_NEAR(expected[x / 8][channel], int(c >> (8 * channel) & 0xFF), 3) << x << "," << y;
            }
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
        for (int x = 0; x < 4; ++x) EXPECT_EQ(c.expected[x], d.at(x, 0)) << c.file << " at " << x;
    }
}

TEST(PixbufPictureDecoder, FilesThatAreNoPictureDoNotLoad) {
    const char* files[] = {"not-a-picture.png", "truncated.png", "missing.png", ""};
    for (const char* file : files) {
        Decoded d(file);  // "" names the folder itself
        EXPECT_FALSE(d.loaded) << file;
        EXPECT_EQ(nullptr, d.picture.handle) << file;
    }
}

TEST(PixbufPictureDecoder, ReleaseEmptiesThePicture) {
    Decoded d("pattern.png");
    ASSERT_TRUE(d.loaded);
    d.decoder.release(d.decoder.user, &d.picture);
    d.loaded = false;
    EXPECT_EQ(nullptr, d.picture.handle);
    EXPECT_EQ(0, d.picture.width);
}

}  // namespace
