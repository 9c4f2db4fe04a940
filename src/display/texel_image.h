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

// The 4x4 block of one colour under a drawing scheme (rows top to bottom).
void dotPattern(uint32_t color, int32_t drawingscheme, uint32_t block[16]);

}  // namespace lg
