// Brightness of each colour index and the four tinted colour schemes.
#pragma once

#include "app/lumagrid.h"

namespace lg {

// Fills table (numcolors entries) with percentages: index 0 at darkestpercent, the last at
// 100 when there are two or more, from a ramp of equal steps computed in double precision.
void buildBrightnessTable(uint32_t* table, uint32_t numcolors, uint32_t darkestpercent);

// Fills the four schemes (numcolors entries each, 0x00RRGGBB) from the brightness table.
void buildColorSchemes(uint32_t* const schemes[4], const uint32_t* brightness, uint32_t numcolors);

// Luminance 0..255 of a colour index: percent * 255 / 100, truncated.
inline uint32_t levelLuminance(const Lumagrid& app, uint32_t index) {
    return app.display.brightness[index] * 255u / 100u;
}

}  // namespace lg
