/*
 * Tests how a page becomes the preview's texel image, along with the window title and cursor
 * helpers. Each dot becomes a 4 x 4 texel block. The texel rows are as wide as the page's dots
 * times four, so dot (x, y) starts at texel (4x, 4y). The block's pattern depends on the drawing
 * scheme, stencil mode swaps in a checkerboard, and colour-scheme changes take effect on the next
 * buildTexels. The remaining tests check texture size rounding, the title's alternation between
 * hint and status, and the cursor frame's grey level over time.
 */
#include <gtest/gtest.h>

#include <string>

#include "display/texel_image.h"
#include "display/title.h"
#include "editor/preview_gl.h"
#include "test_app.h"

namespace {

using lgtest::TestApp;

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Index 3 at the default settings under colour scheme 0 is F = (127, 255, 0).
constexpr uint32_t F = rgb(127, 255, 0), H = rgb(63, 127, 0), Q = rgb(31, 63, 0), T = rgb(93, 189, 0),
                   E = rgb(45, 93, 0);

TEST(Preview, DotPatternsOfTheFourDrawingSchemes) {
    // Each row is dot (1, 0)'s 4 x 4 block, read row by row; in the 8-texel-wide image it starts
    // at column 4, hence the index r * 8 + 4 + c.
    const uint32_t expected[4][16] = {
        {Q, H, Q, 0, H, F, H, 0, Q, H, Q, 0, 0, 0, 0, 0},
        {E, T, E, 0, T, F, T, 0, E, T, E, 0, 0, 0, 0, 0},
        {Q, H, H, Q, H, F, F, H, H, F, F, H, Q, H, H, Q},
        {F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F},
    };
    for (int scheme = 0; scheme < 4; ++scheme) {
        TestApp t(lgtest::settings(2, 1));
        t.dot(1, 0) = 3;
        t->editor.drawingscheme = scheme;
        lgtest::buildTexels(t.app);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(t->image.texels[r * 8 + 4 + c], expected[scheme][r * 4 + c])
                    << "scheme " << scheme << " row " << r << " col " << c;
    }
}

TEST(Preview, WhiteChannelsUseShiftedThreeQuartersAndThreeEighths) {
    uint32_t block[16];
    // Under scheme 1, block index 1 (the top edge's middle) and index 0 (the corner) take the T
    // and E shades, shown here on a white dot.
    lg::dotPattern(0x00FFFFFF, 1, block);
    EXPECT_EQ(block[1], rgb(189, 189, 189));
    EXPECT_EQ(block[0], rgb(93, 93, 93));
}

TEST(Preview, StencilDotsShowTheCheckerboardOnlyInStencilMode) {
    TestApp t(lgtest::settings(2, 2));  // stencil colour 1
    t.fillCurrent(1);
    t->editor.drawingscheme = 0;
    lgtest::buildTexels(t.app);
    // Outside stencil mode, the plain scheme-0 pattern leaves column 3 of the block empty.
    EXPECT_EQ(t->image.texels[3], 0u);  // gap column of the normal pattern
    t->editor.stencilmode = true;
    lgtest::buildTexels(t.app);
    auto texel = [&](int x, int y) { return t->image.texels[y * 8 + x]; };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(texel(c, r), lg::CHECKER_FIRST);           // dot (0, 0)
            EXPECT_EQ(texel(4 + c, r), lg::CHECKER_SECOND);      // dot (1, 0)
            EXPECT_EQ(texel(4 + c, 4 + r), lg::CHECKER_FIRST);   // dot (1, 1)
        }
    EXPECT_EQ(lg::CHECKER_FIRST, rgb(255, 0, 204));
}

TEST(Preview, ColourSchemeChangesShowOnTheNextBuild) {
    TestApp t(lgtest::settings(1, 1));
    t.dot(0, 0) = 3;
    // Scheme 3 fills the whole block with the full colour, so texel 0 shows the dot's colour
    // directly.
    t->editor.drawingscheme = 3;
    lgtest::buildTexels(t.app);
    EXPECT_EQ(t->image.texels[0], F);
    t->editor.colorscheme = 2;
    lgtest::buildTexels(t.app);
    // The same dot turns red after the colour scheme changes, so colours are looked up at build
    // time, not kept from the earlier build.
    EXPECT_EQ(t->image.texels[0], rgb(255, 51, 51));
}

TEST(Preview, TextureSidesArePowersOfTwo) {
    // Zero rounds up to 1, and exact powers of two stay unchanged.
    const int cases[][2] = {{1, 1}, {0, 1}, {2, 2}, {3, 4}, {20, 32}, {100, 128}, {128, 128}, {129, 256}};
    for (auto [n, p] : cases) EXPECT_EQ(lg::texturePowerOfTwo(n), p) << n;
}

TEST(Preview, TitleAlternatesBetweenHintAndStatusLine) {
    TestApp t;
    char title[256];
    const std::string hint = "=Lumagrid=   (right mouse button for help/menu)";
    const std::string status = "=Lumagrid=   (page:1/1 (active:1/1)   x:65 y:17 c:1   drawcolor:4)";
    // Over an 8192 ms cycle, the hint shows for the first 768 ms and the status line for the rest.
    const struct { int ms; std::string expected; } cases[] = {
        {0, hint}, {767, hint}, {768, status}, {8191, status}, {8192, hint}, {8192 + 768, status},
    };
    for (const auto& c : cases) {
        lg::formatWindowTitle(t.app.store, t.app.editor, t.app.drawing, c.ms, title);
        EXPECT_EQ(title, c.expected) << c.ms << " ms";
    }
}

TEST(Preview, CursorFramePulsesTwicePerCycle) {
    // The grey level is 0 at 0 and 2048 ms, peaks at 1 at 512 ms and drops close to 0 at 1024 ms.
    EXPECT_FLOAT_EQ(lg::cursorGrey(0), 0.0f);
    EXPECT_NEAR(lg::cursorGrey(256), 0.71, 0.01);
    EXPECT_NEAR(lg::cursorGrey(512), 1.0, 0.001);
    EXPECT_NEAR(lg::cursorGrey(1024), 0.012, 0.001);
    EXPECT_FLOAT_EQ(lg::cursorGrey(2048), 0.0f);
}

}  // namespace
