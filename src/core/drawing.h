// The state of the drawing tools beyond the pen: the current tool, a shape or selection being
// dragged, the marked selection, the floating selection, the clipboard and the onion skin.
// Operations on them live in pages/shapes.h and pages/selection.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

enum class Tool : uint8_t { Pen, Line, Rectangle, Box, Ellipse, Disc, Select };

// The two dots a shape is drawn between: where the button went down and where it is now.
struct ShapeEnds {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const ShapeEnds&) const = default;
};

// A rectangle of dots; width 0: none.
struct DotRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DotRect&) const = default;
};

// Dots with a transparency of their own: opaque[i] 0 leaves the dot under it showing.
// Both buffers hold `capacity` bytes; width * height of them are in use, row-major.
struct Sprite {
    uint8_t* dots = nullptr;
    uint8_t* opaque = nullptr;
    size_t capacity = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Dots over a page that are not part of it until they are put down. Its buffers are
// page-sized and held from start-up, so moving and drawing it allocate nothing.
struct FloatingSelection {
    Sprite sprite;
    bool active = false;
    int32_t x = 0, y = 0;  // top-left dot on the page; it may hang over the page's edges
    int32_t page = 0;      // the page it floats over and is put onto
    uint32_t revision = 0;  // grows with every change of its dots, for the preview's cache
    bool moving = false;   // a left drag inside it carries it
    int32_t grabx = 0, graby = 0;  // the dot of the sprite under the pointer while it moves
};

// What Ctrl+C took, and where from: a paste puts it back at that place.
struct Clipboard {
    Sprite sprite;  // width 0: empty
    int32_t x = 0, y = 0;
};

// A left-button drag of a shape tool or the select tool, from the press to the release.
struct ToolDrag {
    bool active = false;
    Tool tool = Tool::Pen;
    int32_t x0 = 0, y0 = 0;  // the dot where the button went down; the other end is the cursor
};

struct DrawingState {
    Tool tool = Tool::Pen;
    bool shift = false;   // a Shift key is held
    ToolDrag drag;
    bool dragcancelled = false;  // Esc ended the drag; the rest of that press does nothing
    DotRect selection;    // the marked rectangle
    FloatingSelection floating;
    Clipboard clipboard;
    bool onionskin = false;
    bool penpainted = false;  // the pen has painted a dot: lastpenx, lastpeny
    int32_t lastpenx = 0, lastpeny = 0;
};

// Everything the preview's picture depends on besides the texel tables: when it is unchanged,
// the texel image and the texture are not rebuilt.
struct PreviewKey {
    uint64_t changes = 0;  // PageStore::changes
    int32_t currentpage = 0;
    int32_t drawingscheme = 0, colorscheme = 0;
    int32_t drawcolor = 0;
    bool stencilmode = false;
    bool onionskin = false;
    bool shape = false;  // a shape is being dragged: its tool and ends below
    Tool tool = Tool::Pen;
    ShapeEnds ends;
    bool floating = false;  // a floating selection is shown: its place and revision below
    int32_t floatx = 0, floaty = 0;
    uint32_t floatrevision = 0;
    bool operator==(const PreviewKey&) const = default;
};

}  // namespace lg
