// What the preview shows over the current page: the shape being dragged and the floating
// selection as dots, the onion skin as ghosts, and the rectangle to outline. The texel
// image is rebuilt only when one of them, the page or a scheme changes, so an editor left
// alone redraws its picture without rebuilding or uploading it.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The shape a drag would draw now: from where the button went down to the cursor, snapped
// while Shift is held.
ShapeEnds dragEnds(const DrawingState& drawing, const EditorState& editor);

// Builds the texel image of what the preview shows, unless it shows what it showed at the
// last build (and nothing else wrote the texels since); true when it rebuilt them, and the
// texture needs them. Allocates nothing.
bool buildPreview(TexelImage& image, const Palette& palette, const EditorState& editor, const PageStore& store,
                  const DrawingState& drawing);

// The rectangle the preview outlines with the pulsing grey of the cursor: the selection
// being dragged, else the floating selection, else the marked one; width 0 for none.
DotRect outlinedRect(const DrawingState& drawing, const EditorState& editor, const PageStore& store);

}  // namespace lg
