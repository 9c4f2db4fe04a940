#include <gtest/gtest.h>

#include <vector>

#include "commands/fitting.h"
#include "core/palette.h"
#include "core/resample.h"
#include "test_app.h"

namespace {

using lg::FitMode;
using lg::PixelAlpha;
using Pixels = std::vector<uint32_t>;

constexpr uint32_t CLEAR = 0xFF000000u;  // a transparent dot or GIF pixel

Pixels fit(FitMode mode, int w, int h, const Pixels& src, int xres, int yres, PixelAlpha alpha = PixelAlpha::Marker) {
    lg::Resampler r;
    EXPECT_TRUE(lg::createResampler(r, mode, w, h, xres, yres, alpha));
    Pixels out(size_t(xres) * size_t(yres), 0x12345678u);
    lg::resampleImage(r, src.data(), size_t(w), out.data());
    lg::releaseResampler(r);
    return out;
}

// Small sources with the values worked out by hand: channels averaged over the area each dot
// covers (rounded half up), nearest pixel when growing, transparency by weight.
TEST(Resampler, ExactValuesForSmallSources) {
    struct Case {
        const char* what;
        FitMode mode;
        int w, h;
        Pixels src;
        int xres, yres;
        Pixels expected;
    };
    const Case cases[] = {
        {"2x2 -> 1x1 averages each channel, halves up", FitMode::Stretch, 2, 2,
         {0x0A00FF, 0x140000, 0x1E0000, 0x290001}, 1, 1, {0x190040}},
        // In 1/2 pixels: dot 0 spans [0, 3): pixel 0 twice, pixel 1 once; dot 1 the mirror.
        {"3x1 -> 2x1 weights fractional pixels", FitMode::Stretch, 3, 1, {0x000000, 0x00005A, 0x0000C8}, 2, 1,
         {0x00001E, 0x0000A3}},
        {"2x1 -> 3x2 takes the nearest pixel", FitMode::Stretch, 2, 1, {0x112233, 0x445566}, 3, 2,
         {0x112233, 0x445566, 0x445566, 0x112233, 0x445566, 0x445566}},
        {"half transparent stays opaque, in its opaque part's colour", FitMode::Stretch, 4, 1,
         {CLEAR, 0x000010, CLEAR, 0x000021}, 1, 1, {0x000019}},
        {"more than half transparent is transparent", FitMode::Stretch, 4, 1, {CLEAR, CLEAR, 0x0000FF, CLEAR}, 1, 1,
         {CLEAR}},
        {"a third transparent by weight", FitMode::Stretch, 3, 1, {0x000030, CLEAR, 0x000060}, 2, 1,
         {0x000030, 0x000060}},
        {"contain: bars above and below, the odd one at the bottom", FitMode::Contain, 4, 1,
         {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}, 4, 4,
         {0, 0, 0, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"contain: bars left and right", FitMode::Contain, 1, 2, {0x000011, 0x000022}, 4, 2,
         {0, 0x000011, 0, 0, 0, 0x000022, 0, 0}},
        {"cover: the odd dot is cut on the right", FitMode::Cover, 5, 1, {1, 2, 3, 4, 5}, 2, 1, {2, 3}},
        // Scaled to 2 x 3 dots, of which the middle row shows: source rows 2 and 3.
        {"cover: a row cut above and below, shrinking both ways", FitMode::Cover, 4, 6,
         {1, 1, 3, 3, 9, 9, 9, 9, 10, 20, 30, 40, 50, 60, 70, 80, 9, 9, 9, 9, 7, 7, 7, 7}, 2, 1,
         {0x000023, 0x000037}},
        {"stretch: shrink across, grow down", FitMode::Stretch, 2, 1, {0x000010, 0x000020}, 1, 2,
         {0x000018, 0x000018}},
    };
    for (const Case& c : cases) EXPECT_EQ(fit(c.mode, c.w, c.h, c.src, c.xres, c.yres), c.expected) << c.what;
}

TEST(Resampler, TopByteAsMarkerPaddingOrAlpha) {
    const Pixels src = {0xFF000010, 0x7F000020, 0x80000030};
    EXPECT_EQ(fit(FitMode::Stretch, 3, 1, src, 3, 1, PixelAlpha::Marker), (Pixels{CLEAR, CLEAR, CLEAR}));
    EXPECT_EQ(fit(FitMode::Stretch, 3, 1, src, 3, 1, PixelAlpha::Ignored), (Pixels{0x10, 0x20, 0x30}));
    EXPECT_EQ(fit(FitMode::Stretch, 3, 1, src, 3, 1, PixelAlpha::Alpha), (Pixels{0x10, CLEAR, 0x30}));
}

TEST(FitGeometry, ScaledSizeAndPlace) {
    struct Case {
        FitMode mode;
        int w, h, xres, yres;
        lg::FitGeometry expected;
    };
    const Case cases[] = {
        {FitMode::Stretch, 500, 280, 128, 32, {128, 32, 0, 0}},
        {FitMode::Contain, 500, 280, 128, 32, {57, 32, 35, 0}},     // 500 * 32 / 280 = 57.1
        {FitMode::Cover, 500, 280, 128, 32, {128, 72, 0, -20}},     // 280 * 128 / 500 = 71.7
        {FitMode::Cover, 1920, 1080, 128, 32, {128, 72, 0, -20}},
        {FitMode::Contain, 1920, 1080, 128, 32, {57, 32, 35, 0}},
        {FitMode::Contain, 1, 1000, 128, 32, {1, 32, 63, 0}},       // never narrower than one dot
        // 1000 x 251: the height rounds to 32 when the width fills, so all three agree.
        {FitMode::Contain, 1000, 251, 128, 32, {128, 32, 0, 0}},
        {FitMode::Cover, 1000, 251, 128, 32, {128, 32, 0, 0}},
        {FitMode::Cover, 1000, 240, 128, 32, {133, 32, -2, 0}},     // 1000 * 32 / 240 = 133.3
    };
    for (const Case& c : cases) {
        const lg::FitGeometry g = lg::fitGeometry(c.mode, c.w, c.h, c.xres, c.yres);
        EXPECT_EQ(g.scaledwidth, c.expected.scaledwidth) << c.w << "x" << c.h << " mode " << int(c.mode);
        EXPECT_EQ(g.scaledheight, c.expected.scaledheight) << c.w << "x" << c.h << " mode " << int(c.mode);
        EXPECT_EQ(g.offsetx, c.expected.offsetx) << c.w << "x" << c.h << " mode " << int(c.mode);
        EXPECT_EQ(g.offsety, c.expected.offsety) << c.w << "x" << c.h << " mode " << int(c.mode);
    }
}

}  // namespace

// Opaque frames take a faster path (the pixels wholly under a dot summed before weighting);
// it must give what the general one gives, also for runs longer than it packs at once.
TEST(Resampler, OpaqueFramesAsTheGeneralPathGivesThem) {
    struct Case { FitMode mode; int32_t w, h, xres, yres; };
    const Case cases[] = {{FitMode::Cover, 97, 61, 8, 4}, {FitMode::Stretch, 1000, 3, 3, 2},
                          {FitMode::Contain, 35, 70, 6, 6}, {FitMode::Stretch, 5, 7, 9, 3}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        Pixels src(size_t(c.w) * size_t(c.h));
        // Bright pixels, so that a long run's sums need all the room they are given.
        for (uint32_t& p : src) p = 0x00C0C0C0u | ((seed = seed * 1103515245u + 12345u) >> 8 & 0x003F3F3Fu);
        Pixels padded = src;
        for (uint32_t& p : padded) p |= 0xAB000000u;  // padding the fast path must ignore
        EXPECT_EQ(fit(c.mode, c.w, c.h, padded, c.xres, c.yres, PixelAlpha::Ignored),
                  fit(c.mode, c.w, c.h, src, c.xres, c.yres, PixelAlpha::Marker))
            << c.w << " x " << c.h << " onto " << c.xres << " x " << c.yres;
    }
}

// A source of the display's size skips the resampler: each pixel's luminance, marked
// transparent or not by its top byte as the resampler reads it, must be what the resampler's
// colours give, in both channel orders, from rows on demand and from a picture held whole.
TEST(FrameFitter, SourceOfTheDisplaysSizeGivesWhatTheResamplerGives) {
    const Pixels src = {0x00000000u, 0x00FFFFFFu, 0x00123456u, 0x01123456u, 0x7F654321u,
                        0x80654321u, 0xFFABCDEFu, 0xFF000000u, 0x00FF0000u, 0x000000FFu};
    constexpr int w = 5, h = 2;
    lg::Palette palette;
    ASSERT_TRUE(lg::createPalette(palette, lgtest::settings(w, h, 16, 20, 3)));
    for (PixelAlpha alpha : {PixelAlpha::Marker, PixelAlpha::Ignored, PixelAlpha::Alpha}) {
        for (bool bgr : {false, true}) {
            std::vector<int32_t> expected;
            for (uint32_t v : fit(FitMode::Stretch, w, h, src, w, h, alpha))
                expected.push_back(bgr ? lg::luminanceBgr(palette, v) : lg::luminanceRgb(palette, v));
            lg::FrameFitter fitter;
            ASSERT_TRUE(lg::createFrameFitter(fitter, FitMode::None, w, h, w, h, alpha, bgr));
            lg::LuminanceGrid grid;
            ASSERT_TRUE(lg::createLuminanceGrid(grid, w, h));
            lg::fitImage(fitter, palette, src.data(), size_t(w), grid);
            EXPECT_EQ(std::vector<int32_t>(grid.values, grid.values + w * h), expected)
                << "alpha " << int(alpha) << (bgr ? ", BGR" : ", RGB");
            lg::SourceRows rows;
            rows.user = const_cast<uint32_t*>(src.data());
            rows.row = [](void* user, int32_t y) -> const uint32_t* { return static_cast<uint32_t*>(user) + y * w; };
            std::fill(grid.values, grid.values + w * h, -1);
            lg::fitRows(fitter, palette, rows, grid);
            EXPECT_EQ(std::vector<int32_t>(grid.values, grid.values + w * h), expected) << "rows";
            lg::releaseLuminanceGrid(grid);
            lg::releaseFrameFitter(fitter);
        }
    }
    lg::releasePalette(palette);
}
