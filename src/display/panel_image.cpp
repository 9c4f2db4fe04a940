/*
 * Expands a page of colour indices into an RGB LED image. It picks a whole-number scale, centres
 * the scaled page on the panel, and looks up each LED's dot in one colour scheme.
 */
#include "display/panel_image.h"

#include <cstring>

namespace lg {

void buildPanelImage(const Palette& palette, int32_t colorscheme, const uint8_t* dots, int32_t xres, int32_t yres,
                     PanelFit fit, PanelSize panel, uint8_t* out) {
    int64_t k = 1;
    if (fit == PanelFit::Scale) {
        const int64_t across = panel.width / xres;
        const int64_t down = panel.height / yres;
        // Example: on a 128 x 32 panel, a 64 x 16 page gives k = 2. A 128 x 40 page gives across 1
        // and down 0, so k falls back to 1 and top is -4, cutting 4 rows off each end.
        k = across < down ? across : down;
        if (k < 1) k = 1;
    }
    // Where the page's top-left LED lands; negative when the page is cut.
    const int64_t left = (int64_t(panel.width) - k * xres) / 2;
    const int64_t top = (int64_t(panel.height) - k * yres) / 2;
    // Masking with 3 keeps any scheme number within the four tables.
    const uint32_t* scheme = palette.schemes[colorscheme & 3];
    // Cleared first so that every LED the loops skip stays black.
    std::memset(out, 0, size_t(panel.width) * size_t(panel.height) * 3);
    for (int64_t py = 0; py < panel.height; ++py) {
        const int64_t y = py - top;
        if (y < 0 || y >= k * yres) continue;
        const uint8_t* row = dots + size_t(y / k) * size_t(xres);
        uint8_t* led = out + size_t(py) * size_t(panel.width) * 3;
        for (int64_t px = 0; px < panel.width; ++px, led += 3) {
            const int64_t x = px - left;
            if (x < 0 || x >= k * xres) continue;
            const uint8_t index = row[x / k];
            if (index >= palette.numcolors) continue;
            const uint32_t colour = scheme[index];
            led[0] = uint8_t(colour >> 16);
            led[1] = uint8_t(colour >> 8);
            led[2] = uint8_t(colour);
        }
    }
}

}  // namespace lg
