// The palette: the brightness of each colour index and the four tinted colour schemes.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Allocates and fills the brightness table and the schemes for the settings' numcolors and
// darkestpercent, and takes their stencilcolor. False (nothing held) without memory.
bool createPalette(Palette& palette, const Settings& settings);
void releasePalette(Palette& palette);

// Fills table (numcolors entries) with percentages: index 0 at darkestpercent, the last at
// 100 when there are two or more, from a ramp of equal steps computed in double precision.
void buildBrightnessTable(uint32_t* table, uint32_t numcolors, uint32_t darkestpercent);

// Fills the four schemes (numcolors entries each, 0x00RRGGBB) from the brightness table.
void buildColorSchemes(uint32_t* const schemes[4], const uint32_t* brightness, uint32_t numcolors);

// Luminance 0..255 of a colour index: percent * 255 / 100, truncated.
inline uint32_t levelLuminance(const Palette& palette, uint32_t index) {
    return palette.brightness[index] * 255u / 100u;
}

}  // namespace lg
