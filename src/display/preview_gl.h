// OpenGL drawing of the preview: the texture that holds the texel image, and one pass of
// drawing it with the cursor frame. Needs a current GL context.
#pragma once

#include "app/lumagrid.h"

namespace lg {

// Creates and binds the preview texture (power-of-two sides, zero-filled) with 2-D
// texturing enabled. False when the scratch memory cannot be had.
bool createPreviewTexture(Lumagrid& app);

// Uploads the texel buffer and draws it and the cursor frame for elapsed milliseconds t.
void drawPreview(const Lumagrid& app, int t);

}  // namespace lg
