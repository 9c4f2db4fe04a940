// Luminance, quantization and dithering: how every importer reduces its source to the
// display's brightness levels. A luminance is a signed 32-bit value on the 0..255 scale of
// levelLuminance; file samples and diffused error may leave that range, and every operation
// here accepts any value.
#pragma once

#include <cstdint>

#include "core/lumagrid.h"

namespace lg {

enum class DitherMode { None, Ordered, Stucki };

// The 8x8 Bayer index matrix, [row][column].
constexpr uint8_t BAYER[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Stucki error diffusion: where the error of dot (x, y) goes, in 42nds.
struct StuckiTap {
    int8_t dx, dy, weight;
};
constexpr StuckiTap STUCKI[12] = {
    {1, 0, 8},  {2, 0, 4},                                      //
    {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},   //
    {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1},   //
};
constexpr int32_t STUCKI_DIVISOR = 42;

// xres x yres luminances, row-major, row 0 on top: the same order as a page.
struct LuminanceGrid {
    int32_t* values = nullptr;
    int32_t xres = 0;
    int32_t yres = 0;
};

// A grid of xres x yres entries, every one 0; false (nothing held) without memory.
bool createLuminanceGrid(LuminanceGrid& grid, int32_t xres, int32_t yres);
void releaseLuminanceGrid(LuminanceGrid& grid);

// Luminance of a colour laid out 0x00BBGGRR (the picture decoder's pixels) or 0x00RRGGBB
// (GIF canvases, video frames): 0.27 R + 0.67 G + 0.06 B with single-precision weights,
// truncated. A value with any top-byte bit set is transparent or unreadable and takes the
// stencil colour's luminance.
int32_t luminanceBgr(const Palette& palette, uint32_t value);
int32_t luminanceRgb(const Palette& palette, uint32_t value);

// The weighted sum alone, for 8-bit red, green and blue.
constexpr int32_t luminanceOf(uint32_t r, uint32_t g, uint32_t b) {
    return int32_t((72477576ull * r + 179851760ull * g + 16106127ull * b) >> 28);
}

// The colour index whose level lies nearest: the first i whose threshold
// (levelLuminance(i) + levelLuminance(i + 1)) / 2 is at least the luminance, else the last.
uint32_t quantize(const Palette& palette, int32_t luminance);

// Ordered dithering's step: 1 up to four colours, numcolors / 4 above.
int32_t orderedStep(uint32_t numcolors);

// Writes every dot of page (grid.xres * grid.yres indices) from grid. frame moves the
// ordered pattern from page to page of an animation (0 for a still picture). Stucki pushes
// each dot's error into the grid. Takes no snapshot.
void ditherIntoPage(const Palette& palette, LuminanceGrid& grid, DitherMode mode, int32_t frame, uint8_t* page);

}  // namespace lg
