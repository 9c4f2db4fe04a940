#include "commands/fitting.h"

#include <cstdlib>

namespace lg {
namespace {

void toGrid(const FrameFitter& f, const Palette& palette, LuminanceGrid& grid) {
    const size_t count = size_t(grid.xres) * size_t(grid.yres);
    if (f.bgr) {
        for (size_t i = 0; i < count; ++i) grid.values[i] = luminanceBgr(palette, f.colors[i]);
    } else {
        for (size_t i = 0; i < count; ++i) grid.values[i] = luminanceRgb(palette, f.colors[i]);
    }
}

}  // namespace

bool createFrameFitter(FrameFitter& f, FitMode mode, int32_t srcwidth, int32_t srcheight, int32_t xres, int32_t yres,
                       PixelAlpha alpha, bool bgr) {
    f = FrameFitter{};
    f.bgr = bgr;
    if (!createResampler(f.resampler, mode, srcwidth, srcheight, xres, yres, alpha)) return false;
    f.colors = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(xres) * size_t(yres)));
    if (!f.colors) {
        releaseResampler(f.resampler);
        return false;
    }
    return true;
}

void releaseFrameFitter(FrameFitter& f) {
    releaseResampler(f.resampler);
    std::free(f.colors);
    f = FrameFitter{};
}

void fitRows(FrameFitter& f, const Palette& palette, SourceRows rows, LuminanceGrid& grid) {
    resample(f.resampler, rows, f.colors);
    toGrid(f, palette, grid);
}

void fitImage(FrameFitter& f, const Palette& palette, const uint32_t* pixels, size_t stride, LuminanceGrid& grid) {
    resampleImage(f.resampler, pixels, stride, f.colors);
    toGrid(f, palette, grid);
}

std::string tooLargeToFit(int64_t width, int64_t height) {
    return "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels are more than the " +
           std::to_string(FIT_MAX_PIXELS) + " a fitted source may have";
}

}  // namespace lg
