// Fitting a source of any size onto the display: where the scaled source lies (stretched,
// inside with black bars, or filling with its middle cut out) and which source pixels each
// dot takes. One resampler serves pictures, GIF and animation canvases and video frames.
//
// Per axis, a source of n pixels scaled to m dots:
//   - shrinking (m < n) averages the area each dot covers: in units of 1/m pixel, source
//     pixel i spans [i*m, (i+1)*m) and dot j spans [j*n, (j+1)*n); the dot takes every pixel
//     it overlaps, weighted by the length of the overlap, so the weights of a dot add up to n;
//   - otherwise (growing, or the same size) each dot takes the nearest pixel,
//     i = (2j + 1) * n / (2m), with weight 1.
// A dot's weight is the product of its two axis weights. The three 8-bit channels are
// averaged on their own, over the dot's opaque weight, rounded half up:
// (sum + weight / 2) / weight. A dot is transparent (0xFF000000) when more than half of its
// weight is transparent; a dot that is partly transparent takes the colour of its opaque
// part. Bars are black (0x00000000).
//
// The scaled size: stretch gives the display's. Contain and cover scale one side to the
// display's and the other by the same factor, rounded half up:
//   across = round(srcw * yres / srch), down = round(srch * xres / srcw);
// when either of them equals the display's own side the aspects agree and all three modes
// give the display's size; otherwise contain takes the one that fits inside and cover the
// one that fills. A bar or a cut of an odd number of dots is one dot larger on the right
// (bottom): the scaled source sits at offset (display - scaled) / 2, truncated toward zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/lumagrid.h"

namespace lg {

// Largest source a fit decodes, in pixels (8192 x 4096): its 32-bit colours take 128 MiB,
// which keeps an import with the decoder's own buffers under 512 MiB.
constexpr int64_t FIT_MAX_PIXELS = int64_t(1) << 25;

// Where the scaled source lies on the display. offsetx/offsety are negative when cover cuts.
struct FitGeometry {
    int32_t scaledwidth = 0;
    int32_t scaledheight = 0;
    int32_t offsetx = 0;
    int32_t offsety = 0;
};

// The geometry for a source of srcwidth x srcheight (both at least 1) on a display of
// xres x yres. FitMode::None is taken as stretch (the caller has checked the sizes agree).
FitGeometry fitGeometry(FitMode mode, int32_t srcwidth, int32_t srcheight, int32_t xres, int32_t yres);

// What the top byte of a source pixel says.
enum class PixelAlpha {
    Marker,   // any bit set: transparent (GIF canvases, the picture decoder's pixels)
    Ignored,  // padding: every pixel is opaque (video frames)
    Alpha,    // an alpha value: below 128 is transparent (animated pictures)
};

// Source rows on demand: a pointer to row y (srcwidth pixels) that stays valid until the
// next call. Rows are asked for in increasing order, each at most once per frame.
struct SourceRows {
    const uint32_t* (*row)(void* user, int32_t y) = nullptr;
    void* user = nullptr;
};

// One axis: for each dot of the display, the source pixels it takes and their weights.
struct AxisTaps {
    int32_t* first = nullptr;    // per dot: first source pixel; -1 for a bar
    int32_t* count = nullptr;    // per dot: number of pixels
    int32_t* start = nullptr;    // per dot: index of its first weight in weights
    uint32_t* weights = nullptr;
    uint32_t total = 0;          // what every dot's weights add up to
    uint32_t full = 0;           // the weight of a pixel that lies wholly under a dot
};

// A resampler set up once per import for one source size and one display.
struct Resampler {
    int32_t srcwidth = 0;
    int32_t srcheight = 0;
    int32_t xres = 0;
    int32_t yres = 0;
    PixelAlpha alpha = PixelAlpha::Marker;
    AxisTaps across;
    AxisTaps down;
    uint64_t* sums = nullptr;  // per dot of one display row: r, g, b, opaque and transparent weight
};

// Sets up r for the source size and mode. False (nothing held) without memory or with a
// source or display smaller than 1 x 1.
bool createResampler(Resampler& r, FitMode mode, int32_t srcwidth, int32_t srcheight, int32_t xres, int32_t yres,
                     PixelAlpha alpha);
void releaseResampler(Resampler& r);

// Writes the xres x yres fitted colours (same channel order as the source) into out. Only
// the source rows some dot takes are asked for. Allocates nothing.
void resample(Resampler& r, SourceRows rows, uint32_t* out);

// The same for a source held whole in memory, rows `stride` pixels apart.
void resampleImage(Resampler& r, const uint32_t* pixels, size_t stride, uint32_t* out);

}  // namespace lg
