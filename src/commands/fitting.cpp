/*
 * Turns one frame of a source into the luminances of a display grid. createFrameFitter picks one
 * of two paths. A source that already has the display's size is converted pixel by pixel, with no
 * buffer. Any other size gets a resampler and a colour buffer of xres*yres. fitRows and fitImage
 * either write each source pixel's luminance straight into grid.values, or resample into that
 * buffer and convert it. Transparent pixels take the luminance of the palette's stencil colour on
 * both paths, and releaseFrameFitter frees what create took and resets the fitter.
 */
#include "commands/fitting.h"

#include <cstdlib>

#include "core/palette.h"

namespace lg {
namespace {

// Luminances of count pixels as the resampler's output or a source of the display's size
// holds them: a pixel the top byte marks transparent (A) takes the stencil colour's.
template <PixelAlpha A, bool BGR>
void luminances(const uint32_t* pixels, size_t count, int32_t stencil, int32_t* out) {
    // Marker treats any bit in the top byte as transparent, so 0xFF000000 is clear and 0x00FFFFFF
    // is not. Alpha treats a top byte below 0x80 as transparent, so 0x7F123456 is clear and
    // 0x80123456 is opaque. Ignored never makes a pixel transparent.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = pixels[i];
        const bool clear = A == PixelAlpha::Marker ? v >= 0x1000000u : A == PixelAlpha::Alpha && v < 0x80000000u;
        // bgr only swaps which low byte is red. For 0x00112233, red is 0x33 with bgr and 0x11
        // without; green is always the middle byte.
        const uint32_t red = BGR ? v & 0xFF : (v >> 16) & 0xFF, blue = BGR ? (v >> 16) & 0xFF : v & 0xFF;
        out[i] = clear ? stencil : luminanceOf(red, (v >> 8) & 0xFF, blue);
    }
}

template <PixelAlpha A>
void luminancesOf(bool bgr, const uint32_t* pixels, size_t count, int32_t stencil, int32_t* out) {
    if (bgr) luminances<A, true>(pixels, count, stencil, out);
    else luminances<A, false>(pixels, count, stencil, out);
}

// Turns the run-time alpha mode and bgr flag into template arguments, so the per-pixel loop tests
// neither of them.
void luminancesOf(PixelAlpha alpha, bool bgr, const uint32_t* pixels, size_t count, int32_t stencil, int32_t* out) {
    switch (alpha) {
        case PixelAlpha::Marker: luminancesOf<PixelAlpha::Marker>(bgr, pixels, count, stencil, out); break;
        case PixelAlpha::Ignored: luminancesOf<PixelAlpha::Ignored>(bgr, pixels, count, stencil, out); break;
        case PixelAlpha::Alpha: luminancesOf<PixelAlpha::Alpha>(bgr, pixels, count, stencil, out); break;
    }
}

int32_t stencilLuminance(const Palette& palette) { return int32_t(levelLuminance(palette, palette.stencilcolor)); }

// The resampler's colours: a transparent dot is 0xFF000000, every other has a clear top byte.
void toGrid(const FrameFitter& f, const Palette& palette, LuminanceGrid& grid) {
    // The resampler's output is always read with the Marker rule, whatever alpha mode the source
    // had, because the resampler marks transparent dots itself.
    luminancesOf(PixelAlpha::Marker, f.bgr, f.colors, size_t(grid.xres) * size_t(grid.yres), stencilLuminance(palette),
                 grid.values);
}

}  // namespace

bool createFrameFitter(FrameFitter& f, FitMode mode, int32_t srcwidth, int32_t srcheight, int32_t xres, int32_t yres,
                       PixelAlpha alpha, bool bgr) {
    // The fitter is reset first, so a false return leaves no buffer, and releaseFrameFitter can
    // still be called on it.
    f = FrameFitter{};
    f.bgr = bgr;
    f.alpha = alpha;
    // A matching, non-empty size takes neither a resampler nor a buffer. A zero or negative side
    // goes on to createResampler instead.
    if (srcwidth == xres && srcheight == yres && xres > 0 && yres > 0) {
        f.direct = true;
        return true;
    }
    if (!createResampler(f.resampler, mode, srcwidth, srcheight, xres, yres, alpha)) return false;
    f.colors = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(xres) * size_t(yres)));
    // The resampler is released when the buffer cannot be had, so a false return leaves nothing
    // held.
    if (!f.colors) {
        releaseResampler(f.resampler);
        return false;
    }
    return true;
}

void releaseFrameFitter(FrameFitter& f) {
    releaseResampler(f.resampler);
    std::free(f.colors);
    // The fitter is cleared after freeing, so a later create or release starts from an empty
    // fitter.
    f = FrameFitter{};
}

void fitRows(FrameFitter& f, const Palette& palette, SourceRows rows, LuminanceGrid& grid) {
    if (f.direct) {
        const int32_t stencil = stencilLuminance(palette);
        const size_t width = size_t(grid.xres);
        // Rows are asked for in order, 0 to yres-1, and each goes to its own row of the grid.
        // width is the grid's because the source matches it.
        for (int32_t y = 0; y < grid.yres; ++y)
            luminancesOf(f.alpha, f.bgr, rows.row(rows.user, y), width, stencil, grid.values + size_t(y) * width);
        return;
    }
    resample(f.resampler, rows, f.colors);
    toGrid(f, palette, grid);
}

void fitImage(FrameFitter& f, const Palette& palette, const uint32_t* pixels, size_t stride, LuminanceGrid& grid) {
    if (f.direct) {
        const int32_t stencil = stencilLuminance(palette);
        const size_t width = size_t(grid.xres);
        // A packed image, whose stride equals the width, is converted in one run over all
        // xres*yres pixels. Otherwise each row starts stride pixels after the one before.
        if (stride == width) {
            luminancesOf(f.alpha, f.bgr, pixels, width * size_t(grid.yres), stencil, grid.values);
            return;
        }
        for (int32_t y = 0; y < grid.yres; ++y)
            luminancesOf(f.alpha, f.bgr, pixels + size_t(y) * stride, width, stencil, grid.values + size_t(y) * width);
        return;
    }
    resampleImage(f.resampler, pixels, stride, f.colors);
    toGrid(f, palette, grid);
}

std::string tooLargeToFit(int64_t width, int64_t height) {
    return "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels are more than the " +
           std::to_string(FIT_MAX_PIXELS) + " a fitted source may have";
}

}  // namespace lg
