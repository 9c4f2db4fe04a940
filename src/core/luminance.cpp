#include "core/luminance.h"

#include <cstdlib>

#include "core/palette.h"

namespace lg {
namespace {

// The levels and the nearest-level rule, worked out once per call. Thresholds never
// decrease and never fall below 0, so every negative luminance gives index 0 and every one
// above 255 the same index as 256.
struct LevelTable {
    uint8_t index[257];
    int32_t level[256];
};

void buildLevelTable(const Palette& palette, LevelTable& t) {
    const uint32_t n = palette.numcolors;
    for (uint32_t i = 0; i < n; ++i) t.level[i] = int32_t(levelLuminance(palette, i));
    uint32_t i = 0;
    for (int32_t l = 0; l <= 256; ++l) {
        while (i + 1 < n && l > (t.level[i] + t.level[i + 1]) / 2) ++i;
        t.index[l] = uint8_t(i);
    }
}

inline uint8_t nearest(const LevelTable& t, int32_t l) { return t.index[l < 0 ? 0 : (l > 256 ? 256 : l)]; }

void quantizeAll(const LevelTable& t, const int32_t* grid, size_t count, uint8_t* page) {
    for (size_t i = 0; i < count; ++i) page[i] = nearest(t, grid[i]);
}

void orderedAll(const LuminanceGrid& grid, uint32_t numcolors, const LevelTable& t, int32_t f, uint8_t* page) {
    const int32_t xres = grid.xres;
    const int32_t yres = grid.yres;
    const int32_t s = orderedStep(numcolors);
    for (int32_t y = 0; y < yres; ++y) {
        // The offsets of one row repeat every eight dots.
        int32_t offset[8];
        const uint8_t* bayer = BAYER[(y ^ f) & 7];
        for (int32_t x = 0; x < 8; ++x) offset[x] = ((bayer[(x ^ f) & 7] ^ (f & 63)) - 31) / s;
        const int32_t* row = grid.values + size_t(y) * size_t(xres);
        uint8_t* out = page + size_t(y) * size_t(xres);
        for (int32_t x = 0; x < xres; ++x) {
            int64_t v = int64_t(row[x]) + offset[x & 7];
            if (v <= 0) v = 0;
            if (v >= 255) v = 255;
            out[x] = t.index[v];
        }
    }
}

// Adds a share, saturating at the ends of the 32-bit range (reachable only with extreme
// file samples).
inline void push(int32_t& v, int32_t share) {
    if (__builtin_add_overflow(v, share, &v)) v = share < 0 ? INT32_MIN : INT32_MAX;
}

// Every share is at most 8/42 of the error, which always fits 32 bits.
struct Shares {
    int32_t by[9];  // indexed by weight: 1, 2, 4, 8
};
inline Shares sharesOf(int64_t e) {
    Shares s;
    s.by[1] = int32_t(e / STUCKI_DIVISOR);
    s.by[2] = int32_t(e * 2 / STUCKI_DIVISOR);
    s.by[4] = int32_t(e * 4 / STUCKI_DIVISOR);
    s.by[8] = int32_t(e * 8 / STUCKI_DIVISOR);
    return s;
}

// The shares for the two rows below; those that would fall outside the grid are dropped.
inline void pushBelow(int32_t* const rows[3], int32_t x, int32_t xres, const Shares& s) {
    constexpr int FIRST_BELOW = 2;  // STUCKI lists the taps of row y first
    if (rows[2] && x >= 2 && x + 2 < xres) {
#pragma GCC unroll 10
        for (int i = FIRST_BELOW; i < 12; ++i) push(rows[STUCKI[i].dy][x + STUCKI[i].dx], s.by[STUCKI[i].weight]);
        return;
    }
    for (int i = FIRST_BELOW; i < 12; ++i) {
        const int32_t xx = x + STUCKI[i].dx;
        if (xx < 0 || xx >= xres || !rows[STUCKI[i].dy]) continue;
        push(rows[STUCKI[i].dy][xx], s.by[STUCKI[i].weight]);
    }
}

// The two dots to the right of the current one are carried in registers: each dot's
// value depends on the error of the one before it, and a round trip through memory would
// lengthen that chain.
void stuckiAll(LuminanceGrid& grid, const LevelTable& t, uint8_t* page) {
    static_assert(STUCKI[0].dx == 1 && STUCKI[0].dy == 0 && STUCKI[1].dx == 2 && STUCKI[1].dy == 0);
    const int32_t xres = grid.xres;
    const int32_t yres = grid.yres;
    for (int32_t y = 0; y < yres; ++y) {
        int32_t* rows[3];
        rows[0] = grid.values + size_t(y) * size_t(xres);
        rows[1] = y + 1 < yres ? rows[0] + xres : nullptr;
        rows[2] = y + 2 < yres ? rows[1] + xres : nullptr;
        int32_t* row = rows[0];
        uint8_t* out = page + size_t(y) * size_t(xres);
        int32_t here = row[0];
        int32_t next = xres > 1 ? row[1] : 0;
        for (int32_t x = 0; x < xres; ++x) {
            row[x] = here;
            const uint8_t c = nearest(t, here);
            out[x] = c;
            const int64_t e = int64_t(here) - t.level[c];
            int32_t after = x + 2 < xres ? row[x + 2] : 0;
            if (e != 0) {
                const Shares s = sharesOf(e);
                push(next, s.by[STUCKI[0].weight]);
                push(after, s.by[STUCKI[1].weight]);
                pushBelow(rows, x, xres, s);
            }
            here = next;
            next = after;
        }
    }
}

}  // namespace

bool createLuminanceGrid(LuminanceGrid& grid, int32_t xres, int32_t yres) {
    const size_t count = size_t(xres) * size_t(yres);
    grid.values = static_cast<int32_t*>(std::calloc(count, sizeof(int32_t)));
    if (!grid.values) return false;
    grid.xres = xres;
    grid.yres = yres;
    return true;
}

void releaseLuminanceGrid(LuminanceGrid& grid) {
    std::free(grid.values);
    grid = LuminanceGrid{};
}

int32_t luminanceBgr(const Palette& palette, uint32_t v) {
    if (v >= 0x1000000u) return int32_t(levelLuminance(palette, palette.stencilcolor));
    return luminanceOf(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

int32_t luminanceRgb(const Palette& palette, uint32_t v) {
    if (v >= 0x1000000u) return int32_t(levelLuminance(palette, palette.stencilcolor));
    return luminanceOf((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

uint32_t quantize(const Palette& palette, int32_t l) {
    const uint32_t n = palette.numcolors;
    if (n == 1) return 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const int32_t t = int32_t(levelLuminance(palette, i) + levelLuminance(palette, i + 1)) / 2;
        if (l <= t) return i;
    }
    return n - 1;
}

int32_t orderedStep(uint32_t numcolors) { return numcolors <= 4 ? 1 : int32_t(numcolors / 4); }

void ditherIntoPage(const Palette& palette, LuminanceGrid& grid, DitherMode mode, int32_t frame, uint8_t* page) {
    LevelTable table;
    buildLevelTable(palette, table);
    switch (mode) {
        case DitherMode::None:
            quantizeAll(table, grid.values, size_t(grid.xres) * size_t(grid.yres), page);
            break;
        case DitherMode::Ordered: orderedAll(grid, palette.numcolors, table, frame, page); break;
        case DitherMode::Stucki: stuckiAll(grid, table, page); break;
    }
}

}  // namespace lg
