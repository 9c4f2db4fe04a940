// OpenGL drawing of the preview: the texture that holds the texel image, and one pass of
// drawing it with the cursor frame. Needs a current GL context.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Smallest power of two that is at least n (1 for n <= 1): OpenGL 1.1 textures need such sides.
constexpr int32_t texturePowerOfTwo(int32_t n) {
    int32_t p = 1;
    while (p < n) p *= 2;
    return p;
}

// Creates and binds the preview texture for a display of xres x yres dots (sides of 4 times
// the next powers of two, zero-filled) with 2-D texturing enabled. False when the scratch
// memory cannot be had.
bool createPreviewTexture(int32_t xres, int32_t yres);

// Draws the texel image (uploading it first when `upload`: it changed since the last pass),
// the outline of `outlined` (width 0: none) and the cursor frame, both pulsing for elapsed
// milliseconds t. When only the pulse changed since the last passes, only the frames'
// surroundings are redrawn.
void drawPreview(const TexelImage& image, const EditorState& editor, DotRect outlined, int t, bool upload);

}  // namespace lg
