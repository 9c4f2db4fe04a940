/*
 * Decides whether the preview's texels must be rebuilt by packing everything that changes them
 * into a PreviewKey and comparing it with the key of the last build. On a change, it lays the
 * dragged shape and the floating selection over a copy of the current page. It then passes the
 * neighbouring pages for the onion skin and rebuilds the texels.
 */
#include "display/preview.h"

#include <cstring>

#include "display/texel_image.h"
#include "pages/selection.h"
#include "pages/shapes.h"

namespace lg {

ShapeEnds dragEnds(const DrawingState& d, const EditorState& e) {
    const ShapeEnds ends{d.drag.x0, d.drag.y0, e.cursorx, e.cursory};
    return d.shift ? snapEnds(d.drag.tool, ends) : ends;
}

bool buildPreview(TexelImage& image, const Palette& palette, const EditorState& editor, const PageStore& store,
                  const DrawingState& drawing) {
    PreviewKey key;
    key.changes = store.changes;
    key.currentpage = store.currentpage;
    key.drawingscheme = editor.drawingscheme;
    key.colorscheme = editor.colorscheme;
    key.stencilmode = editor.stencilmode;
    key.onionskin = drawing.onionskin;
    const ToolDrag& drag = drawing.drag;
    key.shape = drag.active && isShapeTool(drag.tool);
    // The shape's fields are filled only during a shape drag, so between drags they keep a fresh
    // key's values.
    if (key.shape) {
        key.tool = drag.tool;
        key.ends = dragEnds(drawing, editor);
        key.drawcolor = editor.drawcolor;
    }
    const FloatingSelection& f = drawing.floating;
    // A floating selection lifted on another page is not drawn on this one.
    key.floating = f.active && f.page == store.currentpage;
    if (key.floating) {
        key.floatx = f.x;
        key.floaty = f.y;
        key.floatrevision = f.revision;
    }
    if (image.keyvalid && image.key == key) return false;

    const int32_t page = store.currentpage;
    const uint8_t* dots = store.pages[page].dots;
    if (key.shape || key.floating) {
        // Drawing happens on the copy in image.shown, so the stored page stays untouched; the
        // floating selection is stamped after the shape, so it lies over it.
        std::memcpy(image.shown, dots, store.pagesize);
        if (key.shape) {
            plotShape(key.tool, key.ends, image.shown, store.xres, store.yres, uint8_t(editor.drawcolor));
        }
        if (key.floating) stampFloating(f, image.shown, store.xres, store.yres, transparentIndex(editor, palette.stencilcolor));
        dots = image.shown;
    }
    const uint8_t* before = nullptr;
    const uint8_t* after = nullptr;
    if (drawing.onionskin) {
        // Neighbours that do not exist stay null, so the first and the last page get a ghost on
        // one side only.
        if (page > 0) before = store.pages[page - 1].dots;
        if (page + 1 < store.pagecount) after = store.pages[page + 1].dots;
    }
    buildTexelImage(image, palette, editor, dots, before, after);
    image.key = key;
    image.keyvalid = true;
    return true;
}

DotRect outlinedRect(const DrawingState& d, const EditorState& e, const PageStore& store) {
    if (d.drag.active && d.drag.tool == Tool::Select) return rectBetween(d.drag.x0, d.drag.y0, e.cursorx, e.cursory);
    if (d.floating.active) return d.floating.page == store.currentpage ? floatingRect(d.floating) : DotRect{};
    return d.selection;
}

}  // namespace lg
