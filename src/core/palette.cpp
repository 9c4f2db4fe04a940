/*
 * Builds a palette's brightness ramp and, from it, four tinted colour tables, each in its own
 * malloc'd array of numcolors entries. createPalette and releasePalette both reset the struct, so
 * every pointer is either allocated or null.
 */
#include "core/palette.h"

#include <cstdlib>

namespace lg {

bool createPalette(Palette& p, const Settings& settings) {
    p = Palette{};
    const uint32_t n = settings.numcolors;
    p.numcolors = n;
    p.stencilcolor = settings.stencilcolor;
    p.brightness = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * n));
    bool ok = p.brightness != nullptr;
    for (auto& scheme : p.schemes) {
        scheme = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * n));
        // Allocation goes on after a failure so that each array is either held or null, and
        // releasePalette can then free all of them.
        ok = ok && scheme;
    }
    if (!ok) {
        releasePalette(p);
        return false;
    }
    buildBrightnessTable(p.brightness, n, settings.darkestpercent);
    buildColorSchemes(p.schemes, p.brightness, n);
    return true;
}

void releasePalette(Palette& p) {
    std::free(p.brightness);
    for (auto* scheme : p.schemes) std::free(scheme);
    p = Palette{};
}

void buildBrightnessTable(uint32_t* table, uint32_t n, uint32_t d) {
    if (n == 0) return;
    if (n == 1) {
        table[0] = d;
        return;
    }
    // The ramp starts c imaginary steps below index 0, so the darkest real index lands at or
    // just below d. Divide, then scale, then truncate: the order decides a few entries
    // (29/50 * 100 is 57.99999999999999).
    const uint32_t c = (n - 1) * d / 100;
    // Example: numcolors 5 and darkestpercent 50 give c = 2 and a denominator of 6, so the entries
    // are 33 (raised to 50), 50, 66, 83 and 100.
    for (uint32_t i = 0; i < n; ++i) {
        const double r = double(i + c) / double(n + c - 1);
        uint32_t v = static_cast<uint32_t>(r * 100.0);
        if (v < d) v = d;
        table[i] = v;
    }
}

void buildColorSchemes(uint32_t* const schemes[4], const uint32_t* brightness, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t p = brightness[i];
        // Each channel is truncated on its own: brightness 20 gives full 51, half 25 and fifth 10.
        const uint32_t full = p * 255 / 100;
        const uint32_t half = (p / 2) * 255 / 100;
        const uint32_t fifth = (p / 5) * 255 / 100;
        auto pack = [](uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; };
        schemes[0][i] = pack(half, full, 0);
        schemes[1][i] = pack(full, half, 0);
        schemes[2][i] = pack(full, fifth, fifth);
        schemes[3][i] = pack(fifth, fifth, full);
    }
}

}  // namespace lg
