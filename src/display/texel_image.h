// The texel image of the current page: every dot a 4x4 block of texels in the pattern of the
// drawing scheme and the tint of the colour scheme. The OpenGL upload lives in the editor.
#pragma once

#include "core/lumagrid.h"

namespace lg {

constexpr uint32_t CHECKER_FIRST = 0x00FF00CC;   // stencil dot where x XOR y is even
constexpr uint32_t CHECKER_SECOND = 0x00CC00FF;  // ... and where it is odd

// Allocates the (4 xres) x (4 yres) texels, zero-filled, and the block table; false (nothing
// held) without memory.
bool createTexelImage(TexelImage& image, int32_t xres, int32_t yres);
void releaseTexelImage(TexelImage& image);

// Rewrites every texel from the dots of a page (image.xres * image.yres indices) under the
// editor's drawing and colour schemes and stencil mode. Allocates nothing.
void buildTexelImage(TexelImage& image, const Palette& palette, const EditorState& editor, const uint8_t* dots);

// ... with the onion skin: the pages before and after (null: none) show faintly on the dots
// that are dark (index 0) in `dots` where they have a lit one, the page before in preference
// and stronger, each in a tint of its own that no level of the colour scheme has.
void buildTexelImage(TexelImage& image, const Palette& palette, const EditorState& editor, const uint8_t* dots,
                     const uint8_t* before, const uint8_t* after);

// A ghost's colour: tint of the page before (or after) under a colour scheme, at the strength
// for a dot of luminance 0..255. Red and blue where the scheme has no such level; green
// stands in for red beside the orange and red schemes, and for blue beside the blue one.
uint32_t ghostColor(int32_t colorscheme, bool before, uint32_t luminance);

// The 4x4 block of one colour under a drawing scheme (rows top to bottom).
void dotPattern(uint32_t color, int32_t drawingscheme, uint32_t block[16]);

}  // namespace lg
