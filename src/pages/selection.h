// The marked selection, the clipboard and the floating selection. A floating selection is a
// sprite over a page that is not part of it until it is put down (commitFloating); in
// stencil mode its dots of the stencil colour are transparent, as sprites are. Moving,
// flipping, drawing and putting down a floating selection allocate nothing; only the first
// copy to the clipboard does.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The floating selection's page-sized buffers, held from start-up; false (nothing held)
// without memory.
bool createDrawingState(DrawingState& drawing, size_t pagesize);
void releaseDrawingState(DrawingState& drawing);

// The rectangle with the two dots as opposite corners.
DotRect rectBetween(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
bool rectContains(const DotRect& rect, int32_t x, int32_t y);
// The floating selection's rectangle on its page (it may hang over the edges); width 0 when
// there is none.
DotRect floatingRect(const FloatingSelection& floating);

// The colour index that stencil mode makes transparent, or -1 when it is off.
int32_t transparentIndex(const EditorState& editor, uint32_t stencilcolor);

// Makes the floating selection from any sprite: width x height dots, row-major, with a
// per-dot opacity (nonzero: opaque; null: all opaque), its top-left dot at (x, y) on the
// current page, which may leave it hanging over the page's edges (it is held so that at
// least one of its dots stays on the page). A sprite larger than the page keeps its
// top-left page-sized part. The marked selection is cleared; a floating selection that was
// there is dropped, so a caller that must keep it puts it down first (the key map does, for
// every command but those that act on the floating selection). False when the sprite is
// empty.
bool floatSprite(DrawingState& drawing, const PageStore& store, const uint8_t* dots, const uint8_t* opaque,
                 int32_t width, int32_t height, int32_t x, int32_t y);

// Places its top-left dot at (x, y), held as floatSprite holds it.
void moveFloating(DrawingState& drawing, const PageStore& store, int32_t x, int32_t y);
// Mirrors its dots left-right (or top-bottom) in place.
void flipFloating(FloatingSelection& floating, bool leftright);
void dropFloating(DrawingState& drawing);
// Sets the dots of an xres x yres page under the floating selection's visible dots (opaque,
// and not of colour `transparent`) to its own; true when one of them changed.
bool stampFloating(const FloatingSelection& floating, uint8_t* dots, int32_t xres, int32_t yres, int32_t transparent);
// Puts it onto its page, one undo step when that changes a dot, and drops it. False when
// there is none.
bool commitFloating(DrawingState& drawing, PageStore& store, int32_t transparent);
// Puts it onto every page of the active range (firstactive..lastactive) at its place, one
// undo step on each page it changes, and drops it. False (it stays) when there is none or
// the range is empty (firstactive after lastactive).
bool pasteIntoActiveRange(DrawingState& drawing, PageStore& store, int32_t transparent);

// Ctrl+C: the floating selection's dots, or else the marked dots of the current page, into
// the clipboard with the place they came from. False when there is neither or no memory.
bool copySelection(DrawingState& drawing, const PageStore& store);
// Clears what copySelection copies: the floating selection is dropped, the marked dots of
// the current page get colour 0 (one undo step when that changes a dot). False when there
// is neither.
bool clearSelection(DrawingState& drawing, PageStore& store);
// Ctrl+V: the clipboard as the floating selection at the place it was copied from, over the
// current page. False when the clipboard is empty.
bool pasteClipboard(DrawingState& drawing, const PageStore& store);

// Mirrors the marked dots of the current page, or the whole page when none are marked,
// left-right or top-bottom: one undo step when that changes a dot.
bool flipArea(const DrawingState& drawing, PageStore& store, bool leftright);

}  // namespace lg
