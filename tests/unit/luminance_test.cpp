#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "core/palette.h"
#include "file_test_support.h"
#include "core/luminance.h"

namespace {

using lg::DitherMode;
using lgtest::App;
using lgtest::settings;

// A grid of the app's size holding values.
struct Grid {
    lg::LuminanceGrid grid;
    Grid(const lg::Lumagrid& app, const std::vector<int32_t>& values) {
        EXPECT_TRUE(lg::createLuminanceGrid(grid, app.settings.xres, app.settings.yres));
        std::copy(values.begin(), values.end(), grid.values);
    }
    ~Grid() { lg::releaseLuminanceGrid(grid); }
    std::vector<int32_t> values() const {
        return std::vector<int32_t>(grid.values, grid.values + size_t(grid.xres) * size_t(grid.yres));
    }
};

std::vector<uint8_t> dither(App& app, const std::vector<int32_t>& values, DitherMode mode, int32_t frame = 0,
                            std::vector<int32_t>* after = nullptr) {
    Grid g(app.app, values);
    std::vector<uint8_t> page(values.size(), 0xEE);
    lg::ditherIntoPage(app.app.palette, g.grid, mode, frame, page.data());
    if (after) *after = g.values();
    return page;
}

TEST(Quantize, DefaultThresholds) {
    App app;
    const std::pair<int32_t, uint32_t> cases[] = {
        {67, 0}, {68, 1}, {126, 1}, {127, 2}, {211, 2}, {212, 3},
        {-5, 0}, {300, 3}, {INT32_MIN, 0}, {INT32_MAX, 3}, {0, 0}, {255, 3},
    };
    for (auto [l, index] : cases) EXPECT_EQ(lg::quantize(app->palette, l), index) << l;
}

// ditherIntoPage works from a table built per call; it must agree with the rule everywhere,
// also where levels coincide (many colours, or a darkest level of 100 %).
TEST(Quantize, PageConversionAgreesWithTheRule) {
    const std::pair<uint32_t, uint32_t> cases[] = {{4, 20}, {2, 0}, {3, 50}, {16, 20}, {256, 20}, {4, 100}, {1, 20}};
    for (auto [n, darkest] : cases) {
        App app(settings(270, 1, n, darkest, 0));
        std::vector<int32_t> values;
        for (int32_t l = -7; l < 263; ++l) values.push_back(l);
        const auto page = dither(app, values, DitherMode::None);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(page[i], lg::quantize(app->palette, values[i])) << n << " colours at " << darkest << "%, L " << values[i];
    }
}

TEST(Luminance, WorkedValues) {
    App app;  // stencil colour 1: 33 %, luminance 84
    struct Case { uint32_t rgb; int32_t expected; };
    const Case rgb[] = {
        {0x00FFFFFF, 255}, {0x00000000, 0}, {0x00FF0000, 68}, {0x0000FF00, 170}, {0x000000FF, 15},
        {0x00000032, 2},   // blue 50: the single-precision weight falls short of 3
        {0x00020029, 2},   // red 2 and blue 41
        {0xFF000000, 84}, {0x01000000, 84}, {0xFFFFFFFF, 84},
    };
    for (const Case& c : rgb) EXPECT_EQ(lg::luminanceRgb(app->palette, c.rgb), c.expected) << std::hex << c.rgb;
    const Case bgr[] = {{0x000000FF, 68}, {0x00FF0000, 15}, {0x00320000, 2}, {0x00290002, 2}, {0xFFFFFFFF, 84}};
    for (const Case& c : bgr) EXPECT_EQ(lg::luminanceBgr(app->palette, c.rgb), c.expected) << std::hex << c.rgb;
    for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(lg::luminanceRgb(app->palette, v * 0x010101u), int32_t(v)) << "grey " << v;
}

// The integer form is exact: it equals the sum of the single-precision weights in double
// precision, truncated, for every colour.
TEST(Luminance, IntegerFormEqualsSinglePrecisionWeights) {
    const double wr = 0.27f, wg = 0.67f, wb = 0.06f;
    for (uint32_t r = 0; r < 256; ++r)
        for (uint32_t g = 0; g < 256; ++g)
            for (uint32_t b = 0; b < 256; ++b)
                ASSERT_EQ(lg::luminanceOf(r, g, b), int32_t(std::trunc(wr * r + wg * g + wb * b))) << r << " " << g << " " << b;
}

TEST(Ordered, BayerMatrixIsTheRecursiveIndexMatrix) {
    std::vector<std::vector<int>> m = {{0, 2}, {3, 1}};
    while (m.size() < 8) {
        const size_t n = m.size();
        std::vector<std::vector<int>> next(2 * n, std::vector<int>(2 * n));
        for (size_t y = 0; y < n; ++y)
            for (size_t x = 0; x < n; ++x) {
                next[y][x] = 4 * m[y][x];
                next[y][x + n] = 4 * m[y][x] + 2;
                next[y + n][x] = 4 * m[y][x] + 3;
                next[y + n][x + n] = 4 * m[y][x] + 1;
            }
        m = next;
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(lg::BAYER[y][x], m[y][x]) << y << "," << x;
    const int rows[][8] = {{0, 32, 8, 40, 2, 34, 10, 42}, {48, 16, 56, 24, 50, 18, 58, 26}};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(lg::BAYER[0][x], rows[0][x]);
        EXPECT_EQ(lg::BAYER[1][x], rows[1][x]);
    }
}

TEST(Ordered, StepByColourCount) {
    const std::pair<uint32_t, int32_t> cases[] = {{1, 1}, {4, 1}, {5, 1}, {7, 1}, {8, 2}, {11, 2},
                                                  {12, 3}, {15, 3}, {16, 4}, {256, 64}};
    for (auto [n, s] : cases) EXPECT_EQ(lg::orderedStep(n), s) << n;
}

TEST(Ordered, Grey51LightsTheTopQuarterOfTheMatrix) {
    App app(settings(16, 16));
    const auto page = dither(app, std::vector<int32_t>(256, 51), DitherMode::Ordered);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(page[y * 16 + x], lg::BAYER[y % 8][x % 8] >= 48 ? 1 : 0) << x << "," << y;
    EXPECT_EQ(dither(app, std::vector<int32_t>(256, 0), DitherMode::Ordered), std::vector<uint8_t>(256, 0));
}

// Frame 9 at dot (0, 0): m = Bayer[1][1] XOR 9 = 25, so the offset is -6 and 74 is the
// first luminance that reaches index 1 (threshold 67); frame 0 there has offset -31.
TEST(Ordered, FrameNumberMovesThePattern) {
    App app(settings(1, 1));
    EXPECT_EQ(dither(app, {74}, DitherMode::Ordered, 9)[0], 1);
    EXPECT_EQ(dither(app, {73}, DitherMode::Ordered, 9)[0], 0);
    EXPECT_EQ(dither(app, {74}, DitherMode::Ordered, 0)[0], 0);
    EXPECT_EQ(dither(app, {98}, DitherMode::Ordered, 0)[0], 0);
    EXPECT_EQ(dither(app, {99}, DitherMode::Ordered, 0)[0], 1);
}

// With 16 colours the step is 4: offsets run from -7 to 8. The sum is clamped to 255 before
// quantizing, which matters when the top levels coincide (all at 255 for a darkest 100 %).
TEST(Ordered, StepAndClamp) {
    App sixteen(settings(8, 1, 16, 20));
    std::vector<int32_t> row(8, 100);
    const auto page = dither(sixteen, row, DitherMode::Ordered);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(page[x], lg::quantize(sixteen->palette, 100 + (lg::BAYER[0][x] - 31) / 4)) << x;

    App flat(settings(4, 1, 4, 100));
    EXPECT_EQ(dither(flat, {300, 300, INT32_MAX, -9}, DitherMode::Ordered), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(dither(flat, {300, 300, INT32_MAX, -9}, DitherMode::None), (std::vector<uint8_t>{3, 3, 3, 0}));
}

TEST(AllModes, OneColourGivesZeroEverywhere) {
    App app(settings(5, 3, 1));
    const std::vector<int32_t> values = {-100, 0, 51, 255, 9999, 3, 7, 200, 100, 1, INT32_MAX, INT32_MIN, 5, 6, 7};
    for (DitherMode mode : {DitherMode::None, DitherMode::Ordered, DitherMode::Stucki})
        EXPECT_EQ(dither(app, values, mode), std::vector<uint8_t>(15, 0));
}

// One colour (level 51) on 5 x 3: every dot quantizes to 0 and the grid shows the shares
// the middle dot of the top row pushed out (the dots that receive them push nothing further
// for e = +-20; for e = 42 the receivers' own errors of 8 push on).
TEST(Stucki, SharesTruncatePerPosition) {
    App app(settings(5, 3, 1));
    struct Case { int32_t e; std::vector<int32_t> delta; };
    const Case cases[] = {
        {20, {0, 0, 20, 3, 1, /**/ 0, 1, 3, 1, 0, /**/ 0, 0, 1, 0, 0}},
        {-20, {0, 0, -20, -3, -1, /**/ 0, -1, -3, -1, 0, /**/ 0, 0, -1, 0, 0}},
        {42, {0, 0, 42, 8, 5, /**/ 2, 4, 8, 6, 3, /**/ 1, 2, 5, 3, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> values(15, 51);
        values[2] = 51 + c.e;
        std::vector<int32_t> after;
        dither(app, values, DitherMode::Stucki, 0, &after);
        for (int32_t& v : after) v -= 51;
        EXPECT_EQ(after, c.delta) << "e = " << c.e;
    }
}

TEST(Stucki, ExactLevelsPassThroughUnchanged) {
    App app(settings(9, 7));
    for (uint32_t k = 0; k < 4; ++k) {
        const int32_t level = int32_t(lg::levelLuminance(app->palette, k));
        EXPECT_EQ(dither(app, std::vector<int32_t>(63, level), DitherMode::Stucki), std::vector<uint8_t>(63, uint8_t(k)));
    }
}

// The rules written out dot by dot, with every border checked, to hold the fast paths to.
void referenceStucki(const lg::Lumagrid& app, std::vector<int32_t>& grid, std::vector<uint8_t>& page) {
    const int32_t xres = app.settings.xres, yres = app.settings.yres;
    for (int32_t y = 0; y < yres; ++y)
        for (int32_t x = 0; x < xres; ++x) {
            const int32_t l = grid[size_t(y * xres + x)];
            const uint32_t c = lg::quantize(app.palette, l);
            page[size_t(y * xres + x)] = uint8_t(c);
            const int64_t e = int64_t(l) - int64_t(lg::levelLuminance(app.palette, c));
            const int w[3][5] = {{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}};
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    if (!w[dy][dx + 2] || y + dy >= yres || x + dx < 0 || x + dx >= xres) continue;
                    int32_t& v = grid[size_t((y + dy) * xres + x + dx)];
                    v = int32_t(v + e * w[dy][dx + 2] / 42);
                }
        }
}

TEST(Stucki, MatchesTheRulesOnEveryBorder) {
    std::mt19937 random(7);
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}, {17, 9}};
    for (auto [w, h] : sizes) {
        for (uint32_t n : {2u, 4u, 16u}) {
            App app(settings(w, h, n));
            std::vector<int32_t> values(size_t(w * h));
            for (int32_t& v : values) v = int32_t(random() % 400) - 70;
            std::vector<int32_t> expectedGrid = values, grid;
            std::vector<uint8_t> expectedPage(values.size());
            referenceStucki(app, expectedGrid, expectedPage);
            EXPECT_EQ(dither(app, values, DitherMode::Stucki, 0, &grid), expectedPage) << w << "x" << h << " n " << n;
            EXPECT_EQ(grid, expectedGrid) << w << "x" << h << " n " << n;
        }
    }
}

// Samples at the ends of the 32-bit range push errors that would overflow; they saturate.
TEST(Stucki, ExtremeSamplesStayInRange) {
    App app(settings(6, 4));
    std::vector<int32_t> values(24, INT32_MAX);
    for (size_t i = 0; i < values.size(); i += 2) values[i] = INT32_MIN;
    for (uint8_t c : dither(app, values, DitherMode::Stucki)) EXPECT_LT(c, 4);
    std::vector<int32_t> after;
    dither(app, std::vector<int32_t>(24, INT32_MAX), DitherMode::Stucki, 0, &after);
    EXPECT_EQ(after.back(), INT32_MAX);
}

}  // namespace
