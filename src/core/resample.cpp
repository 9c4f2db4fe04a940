/*
 * Precomputes, for each display axis, which source pixels every dot takes and with what weights:
 * fitGeometry places the scaled source and buildAxis turns that into taps. resample then walks the
 * display row by row. For each row it clears the shared sums buffer, adds every source row that
 * the row's dots take (weighted by the down axis) through addRow or addOpaqueRow, and divides the
 * sums into colours. createResampler must run before resample, and releaseResampler after. The
 * tables and the one-row sums buffer are reused for every frame of the same source size.
 */
#include "core/resample.h"

#include <cstdlib>
#include <cstring>

namespace lg {
namespace {

constexpr uint32_t TRANSPARENT_DOT = 0xFF000000u;
constexpr int SUMS = 5;  // r (bits 16-23), g, b (bits 0-7), opaque weight, transparent weight

// round(a / b) with halves rounded up; a, b >= 0, b > 0.
int64_t roundedRatio(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

// Resetting after the frees means a second release, or one after a partial build, does no harm.
void releaseAxis(AxisTaps& a) {
    std::free(a.first);
    std::free(a.count);
    std::free(a.start);
    std::free(a.weights);
    a = AxisTaps{};
}

// Taps of one axis: a source of n pixels scaled to m dots that start at `offset` on an axis
// of `dots` dots.
bool buildAxis(AxisTaps& a, int64_t n, int64_t m, int64_t offset, int32_t dots) {
    a.first = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(dots)));
    a.count = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(dots)));
    a.start = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(dots)));
    // On failure the arrays already allocated are left for the caller's releaseResampler to free.
    if (!a.first || !a.count || !a.start) return false;
    const bool shrink = m < n;
    size_t taps = 0;
    for (int32_t d = 0; d < dots; ++d) {
        // j is the dot's position within the scaled source; outside [0, m) the dot is a bar, and a
        // negative offset (cover) makes the first dots start inside the source.
        const int64_t j = d - offset;
        a.start[d] = int32_t(taps);
        if (j < 0 || j >= m) {
            a.first[d] = -1;
            a.count[d] = 0;
        } else if (shrink) {
            a.first[d] = int32_t(j * n / m);
            // Example: n = 5, m = 2: dot 0 takes pixels 0..2 with weights 2, 2, 1, and dot 1 takes
            // pixels 2..4 with weights 1, 2, 2; each dot's weights add up to 5.
            a.count[d] = int32_t(((j + 1) * n - 1) / m - a.first[d] + 1);
        } else {
            // Example: n = 2, m = 5: dots 0..4 take pixels 0, 0, 1, 1, 1.
            a.first[d] = int32_t((2 * j + 1) * n / (2 * m));
            a.count[d] = 1;
        }
        taps += size_t(a.count[d]);
    }
    // At least one element is requested, so an axis made only of bars does not get a null from
    // malloc(0) that would read as failure.
    a.weights = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (taps ? taps : 1)));
    if (!a.weights) return false;
    a.total = shrink ? uint32_t(n) : 1;
    // In units of 1/m a whole pixel is m long, which is the weight of any pixel lying wholly under
    // a shrinking dot.
    a.full = shrink ? uint32_t(m) : 1;
    for (int32_t d = 0; d < dots; ++d) {
        uint32_t* w = a.weights + a.start[d];
        if (!shrink) {
            if (a.count[d]) w[0] = 1;
            continue;
        }
        const int64_t j = d - offset;
        for (int32_t k = 0; k < a.count[d]; ++k) {
            const int64_t i = a.first[d] + k;
            const int64_t from = i * m > j * n ? i * m : j * n;
            // The weight is the length of the intersection of the pixel's span and the dot's span.
            const int64_t to = (i + 1) * m < (j + 1) * n ? (i + 1) * m : (j + 1) * n;
            w[k] = uint32_t(to - from);
        }
    }
    return true;
}

// Channels of an opaque pixel, weighted.
inline void addWeighted(uint32_t v, uint64_t w, uint64_t& red, uint64_t& green, uint64_t& blue) {
    red += w * ((v >> 16) & 0xFF);
    green += w * ((v >> 8) & 0xFF);
    blue += w * (v & 0xFF);
}

// Adds one source row, weighted wy, to the sums of every dot of a display row.
template <PixelAlpha A>
void addRow(const Resampler& r, const uint32_t* row, uint64_t wy, uint64_t* sums) {
    static_assert(A != PixelAlpha::Ignored, "opaque sources take addOpaqueRow");
    const AxisTaps& x = r.across;
    for (int32_t d = 0; d < r.xres; ++d) {
        const int32_t first = x.first[d];
        if (first < 0) continue;
        const uint32_t* w = x.weights + x.start[d];
        const uint32_t* p = row + first;
        uint64_t red = 0, green = 0, blue = 0, opaque = 0, transparent = 0;
        for (int32_t k = 0; k < x.count[d]; ++k) {
            const uint32_t v = p[k];
            const uint64_t wx = w[k];
            // Marker: any bit of the top byte is set; Alpha: the top byte is below 128.
            const bool clear = A == PixelAlpha::Marker ? v >= 0x1000000u : v < 0x80000000u;
            if (clear) {
                transparent += wx;
                continue;
            }
            addWeighted(v, wx, red, green, blue);
            opaque += wx;
        }
        uint64_t* s = sums + size_t(d) * SUMS;
        s[0] += wy * red;
        s[1] += wy * green;
        s[2] += wy * blue;
        s[3] += wy * opaque;
        s[4] += wy * transparent;
    }
}

// Opaque sources (video frames) take the fast way: only the first and the last pixel under a
// dot can lie partly outside it, so the pixels between all weigh x.full and are summed first,
// red and blue side by side in one 32-bit word (16 bits each, room for 257 pixels of 255),
// then weighted once.
constexpr int32_t PACKED_RUN = 257;

void addOpaqueRow(const Resampler& r, const uint32_t* row, uint64_t wy, uint64_t* sums) {
    const AxisTaps& x = r.across;
    // The transparent sum s[4] is never touched here, so it stays 0 from the clearing in resample.
    for (int32_t d = 0; d < r.xres; ++d) {
        const int32_t first = x.first[d];
        if (first < 0) continue;
        const uint32_t* w = x.weights + x.start[d];
        const uint32_t* p = row + first;
        const int32_t count = x.count[d];
        uint64_t red = 0, green = 0, blue = 0;
        // A dot that is not a bar always takes at least one pixel, so p[0] exists.
        addWeighted(p[0], w[0], red, green, blue);
        uint64_t weight = w[0];
        if (count > 1) {
            uint64_t ired = 0, igreen = 0, iblue = 0;
            for (int32_t k = 1; k < count - 1;) {
                // Example: count 300 leaves 298 inner pixels, summed as a run of 257 and then a
                // run of 41, so neither 16-bit half of rb goes past 257 x 255 = 65535.
                const int32_t end = count - 1 - k > PACKED_RUN ? k + PACKED_RUN : count - 1;
                uint32_t rb = 0, g = 0;
                for (; k < end; ++k) {
                    rb += p[k] & 0x00FF00FFu;
                    g += p[k] & 0x0000FF00u;
                }
                ired += rb >> 16;
                iblue += rb & 0xFFFF;
                igreen += g >> 8;
            }
            red += x.full * ired;
            green += x.full * igreen;
            blue += x.full * iblue;
            addWeighted(p[count - 1], w[count - 1], red, green, blue);
            // The inner pixels add count - 2 times full.
            weight += uint64_t(x.full) * uint64_t(count - 2) + w[count - 1];
        }
        uint64_t* s = sums + size_t(d) * SUMS;
        s[0] += wy * red;
        s[1] += wy * green;
        s[2] += wy * blue;
        s[3] += wy * weight;
    }
}

struct MemoryRows {
    const uint32_t* pixels;
    size_t stride;
};

}  // namespace

FitGeometry fitGeometry(FitMode mode, int32_t srcwidth, int32_t srcheight, int32_t xres, int32_t yres) {
    FitGeometry g{xres, yres, 0, 0};
    if (mode == FitMode::None || mode == FitMode::Stretch) return g;
    // Example: 640 x 480 onto 128 x 32 gives across = 43 and down = 96. The source is not wider,
    // so contain gives 43 x 32 at x 42, and cover gives 128 x 96 at y -32.
    const int64_t across = roundedRatio(int64_t(srcwidth) * yres, srcheight);  // width when the height fills
    const int64_t down = roundedRatio(int64_t(srcheight) * xres, srcwidth);    // height when the width fills
    if (across == xres || down == yres) return g;
    // The source is relatively wider than the display exactly when its height, scaled to fill
    // the width, falls short of the display's.
    const bool wider = down < yres;
    const bool widthfills = mode == FitMode::Contain ? wider : !wider;
    if (widthfills) {
        // Clamped to at least 1, so a very thin source still covers a dot.
        g.scaledheight = int32_t(down < 1 ? 1 : down > INT32_MAX ? INT32_MAX : down);
    } else {
        g.scaledwidth = int32_t(across < 1 ? 1 : across > INT32_MAX ? INT32_MAX : across);
    }
    g.offsetx = int32_t((int64_t(xres) - g.scaledwidth) / 2);
    g.offsety = int32_t((int64_t(yres) - g.scaledheight) / 2);
    return g;
}

bool createResampler(Resampler& r, FitMode mode, int32_t srcwidth, int32_t srcheight, int32_t xres, int32_t yres,
                     PixelAlpha alpha) {
    // Reset first, so a failed call leaves nothing held and a later release is harmless.
    r = Resampler{};
    if (srcwidth < 1 || srcheight < 1 || xres < 1 || yres < 1) return false;
    const FitGeometry g = fitGeometry(mode, srcwidth, srcheight, xres, yres);
    r.srcwidth = srcwidth;
    r.srcheight = srcheight;
    r.xres = xres;
    r.yres = yres;
    r.alpha = alpha;
    // The sums hold one display row only; resample reuses them for each row.
    r.sums = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * SUMS * size_t(xres)));
    if (!r.sums || !buildAxis(r.across, srcwidth, g.scaledwidth, g.offsetx, xres) ||
        !buildAxis(r.down, srcheight, g.scaledheight, g.offsety, yres)) {
        releaseResampler(r);
        return false;
    }
    return true;
}

void releaseResampler(Resampler& r) {
    releaseAxis(r.across);
    releaseAxis(r.down);
    std::free(r.sums);
    r = Resampler{};
}

void resample(Resampler& r, SourceRows rows, uint32_t* out) {
    // The weight of a whole dot, used for the more-than-half-transparent test.
    const uint64_t total = uint64_t(r.across.total) * r.down.total;
    int32_t lasty = -1;
    const uint32_t* last = nullptr;
    for (int32_t dy = 0; dy < r.yres; ++dy) {
        uint32_t* dst = out + size_t(dy) * size_t(r.xres);
        const int32_t first = r.down.first[dy];
        if (first < 0) {
            std::memset(dst, 0, sizeof(uint32_t) * size_t(r.xres));
            continue;
        }
        std::memset(r.sums, 0, sizeof(uint64_t) * SUMS * size_t(r.xres));
        const uint32_t* wy = r.down.weights + r.down.start[dy];
        for (int32_t k = 0; k < r.down.count[dy]; ++k) {
            const int32_t y = first + k;
            // Neighbouring display rows can share a boundary source row (pixel 2 in the n = 5, m =
            // 2 example), so the row fetched last is reused rather than asked for again.
            if (y != lasty) {
                last = rows.row(rows.user, y);
                lasty = y;
            }
            switch (r.alpha) {
                case PixelAlpha::Marker: addRow<PixelAlpha::Marker>(r, last, wy[k], r.sums); break;
                case PixelAlpha::Ignored: addOpaqueRow(r, last, wy[k], r.sums); break;
                case PixelAlpha::Alpha: addRow<PixelAlpha::Alpha>(r, last, wy[k], r.sums); break;
            }
        }
        for (int32_t d = 0; d < r.xres; ++d) {
            if (r.across.first[d] < 0) {
                dst[d] = 0;
                continue;
            }
            const uint64_t* s = r.sums + size_t(d) * SUMS;
            const uint64_t opaque = s[3];
            // The opaque == 0 test guards the division below. When both axes grow, total is 1, so
            // a single transparent pixel makes the dot transparent.
            if (2 * s[4] > total || opaque == 0) {
                dst[d] = TRANSPARENT_DOT;
                continue;
            }
            const uint64_t half = opaque / 2;
            dst[d] = uint32_t((s[0] + half) / opaque) << 16 | uint32_t((s[1] + half) / opaque) << 8 |
                     uint32_t((s[2] + half) / opaque);
        }
    }
}

void resampleImage(Resampler& r, const uint32_t* pixels, size_t stride, uint32_t* out) {
    MemoryRows memory{pixels, stride};
    SourceRows rows;
    rows.user = &memory;
    // A lambda without captures converts to the function pointer; memory lives in this stack
    // frame, which outlives the resample call.
    rows.row = [](void* user, int32_t y) {
        const auto* m = static_cast<const MemoryRows*>(user);
        return m->pixels + size_t(y) * m->stride;
    };
    resample(r, rows, out);
}

}  // namespace lg
