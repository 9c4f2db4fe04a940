// The page as a LED panel shows it: one LED colour per dot, the tint of the colour scheme at
// the dot's level (the colour at the centre of the preview's dot), placed on the panel's
// LEDs as the panel fit says.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Fills out (panel width x height LEDs of R, G, B, top row first) from the dots of a page
// (xres x yres indices) under colour scheme `colorscheme`. Scale grows every dot to k x k
// LEDs, k the largest whole number that fits both ways (at least 1); the picture is centred,
// a bar or a cut of an odd number of LEDs one larger on the right (bottom). LEDs outside it
// are black, and so is a dot whose index the palette has no colour for. Allocates nothing.
void buildPanelImage(const Palette& palette, int32_t colorscheme, const uint8_t* dots, int32_t xres, int32_t yres,
                     PanelFit fit, PanelSize panel, uint8_t* out);

}  // namespace lg
