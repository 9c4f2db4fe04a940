// What the load commands share to bring a source of any size onto the display: the fitting
// of one frame into a luminance grid, and the words for a source too large to fit.
#pragma once

#include <string>

#include "core/luminance.h"
#include "core/resample.h"

namespace lg {

// A resampler for one source size and a buffer for the fitted colours of one frame; or, for a
// source of the display's size, neither: each pixel's luminance is taken as it comes, which
// gives what the resampler would.
struct FrameFitter {
    Resampler resampler;
    uint32_t* colors = nullptr;  // xres * yres
    bool bgr = false;            // the source's channels are 0x00BBGGRR
    bool direct = false;         // the source has the display's size
    PixelAlpha alpha = PixelAlpha::Marker;
};

// False (nothing held) without memory. A source of the display's size is taken dot for dot
// whatever the mode.
bool createFrameFitter(FrameFitter& f, FitMode mode, int32_t srcwidth, int32_t srcheight, int32_t xres, int32_t yres,
                       PixelAlpha alpha, bool bgr);
void releaseFrameFitter(FrameFitter& f);

// One frame, from rows on demand or held whole, into the grid's luminances.
void fitRows(FrameFitter& f, const Palette& palette, SourceRows rows, LuminanceGrid& grid);
void fitImage(FrameFitter& f, const Palette& palette, const uint32_t* pixels, size_t stride, LuminanceGrid& grid);

// "its 20000 x 20000 pixels are more than the 33554432 a fitted source may have"
std::string tooLargeToFit(int64_t width, int64_t height);

}  // namespace lg
