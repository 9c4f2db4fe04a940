/*
 * Checks the palette builders against worked tables. buildBrightnessTable fills a caller-sized
 * array with one brightness percentage per colour, from a colour count and a darkest percentage.
 * buildColorSchemes turns such a table into four packed RGB schemes. The table tests pin exact
 * truncated values, including the indices where floating-point truncation lands one below the
 * whole number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/palette.h"

namespace {

// buildBrightnessTable writes n entries through a raw pointer, so the vector must be sized to n
// before the call.
std::vector<uint32_t> table(uint32_t n, uint32_t d) {
    std::vector<uint32_t> t(n);
    lg::buildBrightnessTable(t.data(), n, d);
    return t;
}

TEST(BrightnessTable, WorkedValues) {
    struct Case { uint32_t n, d; std::vector<uint32_t> expected; };
    const Case cases[] = {
        {4, 20, {20, 33, 66, 100}},
        {2, 20, {20, 100}},
        {5, 20, {20, 25, 50, 75, 100}},
        {3, 50, {50, 66, 100}},
        {8, 0, {0, 14, 28, 42, 57, 71, 85, 100}},
        {16, 20, {20, 22, 27, 33, 38, 44, 50, 55, 61, 66, 72, 77, 83, 88, 94, 100}},
        {1, 37, {37}},
        {3, 100, {100, 100, 100}},
    };
    // The colour count and darkest percentage go into the failure message, so a failing row of
    // cases can be told apart.
    for (const Case& c : cases) EXPECT_EQ(table(c.n, c.d), c.expected) << c.n << " colours at " << c.d << "%";
}

// Divide first, scale second, truncate last: 29/50 * 100 is 57.99999999999999.
TEST(BrightnessTable, DoublePrecisionOrderDecidesTruncation) {
    const auto t101 = table(101, 0);
    for (uint32_t i = 0; i < 101; ++i) {
        // In this table these three indices are the ones whose quotient times 100 falls just under
        // the whole number, so truncation gives i - 1.
        const uint32_t expected = (i == 29 || i == 57 || i == 58) ? i - 1 : i;
        EXPECT_EQ(t101[i], expected) << i;
    }
    const auto t51 = table(51, 0);
    for (uint32_t i = 0; i < 51; ++i) EXPECT_EQ(t51[i], i == 29 ? 57u : 2 * i) << i;
    const auto t33 = table(33, 57);
    EXPECT_EQ(t33[11], 57u);
    EXPECT_EQ(t33[12], 60u);
}

TEST(BrightnessTable, ManyColoursShareTheDarkestLevel) {
    const auto t = table(256, 20);
    // With 256 colours at 20%, indices 0 through 13 all come out at the darkest level, and index
    // 14 is the first above it.
    for (int i = 0; i <= 13; ++i) EXPECT_EQ(t[i], 20u) << i;
    EXPECT_GT(t[14], 20u);
    EXPECT_EQ(std::vector<uint32_t>(t.end() - 5, t.end()), (std::vector<uint32_t>{98, 99, 99, 99, 100}));
}

TEST(ColorSchemes, ChannelsPerSchemeAtDefaultLevels) {
    const auto b = table(4, 20);
    std::vector<uint32_t> s[4];
    uint32_t* schemes[4];
    for (int k = 0; k < 4; ++k) { s[k].resize(4); schemes[k] = s[k].data(); }
    lg::buildColorSchemes(schemes, b.data(), 4);
    // Red goes in bits 16-23, green in 8-15 and blue in 0-7, the layout the expected table below
    // is written in.
    auto rgb = [](uint32_t r, uint32_t g, uint32_t bl) { return (r << 16) | (g << 8) | bl; };
    // Rows: index; columns: scheme 0..3 (half/full/fifth taken with p divided first).
    const uint32_t expected[4][4] = {
        {rgb(25, 51, 0), rgb(51, 25, 0), rgb(51, 10, 10), rgb(10, 10, 51)},
        {rgb(40, 84, 0), rgb(84, 40, 0), rgb(84, 15, 15), rgb(15, 15, 84)},
        {rgb(84, 168, 0), rgb(168, 84, 0), rgb(168, 33, 33), rgb(33, 33, 168)},
        {rgb(127, 255, 0), rgb(255, 127, 0), rgb(255, 51, 51), rgb(51, 51, 255)},
    };
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s[k][i], expected[i][k]) << "index " << i << " scheme " << k;
}

}  // namespace
