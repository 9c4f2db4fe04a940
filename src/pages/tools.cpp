#include "pages/tools.h"

#include <cstring>

#include "pages/page_store.h"
#include "pages/undo.h"

namespace lg {

void paintDot(Lumagrid& app, int32_t index) {
    uint8_t* dots = currentDots(app);
    uint8_t& dot = dots[size_t(app.editor.cursory) * size_t(app.settings.xres) + size_t(app.editor.cursorx)];
    if (dot == index) return;
    saveUndoSnapshot(app);
    dot = static_cast<uint8_t>(index);
}

void selectColor(Lumagrid& app, int32_t index) { app.editor.drawcolor = index; }

void clearPage(Lumagrid& app) {
    saveUndoSnapshot(app);
    std::memset(currentDots(app), app.editor.drawcolor, app.store.pagesize);
}

// Depth-first with the store's preallocated stack: a dot is painted when it is pushed, so
// each dot is pushed at most once and the stack never holds more than the page's dots.
void floodFill(Lumagrid& app) {
    const int32_t xres = app.settings.xres;
    const int32_t yres = app.settings.yres;
    uint8_t* dots = currentDots(app);
    const uint32_t start = uint32_t(app.editor.cursory) * uint32_t(xres) + uint32_t(app.editor.cursorx);
    const uint8_t from = dots[start];
    const uint8_t to = static_cast<uint8_t>(app.editor.drawcolor);
    if (from == to) return;
    saveUndoSnapshot(app);

    uint32_t* stack = app.store.fillstack;
    size_t top = 0;
    dots[start] = to;
    stack[top++] = start;
    while (top > 0) {
        const uint32_t at = stack[--top];
        const int32_t x = int32_t(at % uint32_t(xres));
        const int32_t y = int32_t(at / uint32_t(xres));
        if (x + 1 < xres && dots[at + 1] == from) { dots[at + 1] = to; stack[top++] = at + 1; }
        if (y + 1 < yres && dots[at + xres] == from) { dots[at + xres] = to; stack[top++] = at + xres; }
        if (x > 0 && dots[at - 1] == from) { dots[at - 1] = to; stack[top++] = at - 1; }
        if (y > 0 && dots[at - xres] == from) { dots[at - xres] = to; stack[top++] = at - xres; }
    }
}

void stepCursor(Lumagrid& app, CursorStep step) {
    EditorState& e = app.editor;
    switch (step) {
        case CursorStep::Left: if (e.cursorx > 0) e.cursorx -= 1; break;
        case CursorStep::Right: if (e.cursorx < app.settings.xres - 1) e.cursorx += 1; break;
        case CursorStep::Up: if (e.cursory > 0) e.cursory -= 1; break;
        case CursorStep::Down: if (e.cursory < app.settings.yres - 1) e.cursory += 1; break;
    }
    if (e.drawlock) paintDot(app, e.drawcolor);
}

}  // namespace lg
