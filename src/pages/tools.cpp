/*
 * Drawing edits on the current page, reached through cursorDot, currentDots and the shape plotter;
 * each edit is preceded by an undo snapshot unless it would change nothing. Mouse strokes share
 * one snapshot through four EditorState fields. pressButton starts a stroke. beginStrokeChange
 * skips the snapshot while the stroke's last change is still the store's latest. endStrokeChange
 * bumps PageStore::changes and remembers that count.
 */
#include "pages/tools.h"

#include <cstring>

#include "pages/page_store.h"
#include "pages/shapes.h"
#include "pages/undo.h"

namespace lg {

void paintDot(PageStore& s, const EditorState& e, int32_t index) {
    uint8_t& dot = cursorDot(s, e);
    if (dot == index) return;
    saveUndoSnapshot(s);
    dot = static_cast<uint8_t>(index);
}

void pressButton(EditorState& e, int button) {
    // The first button down clears strokerecorded, so the stroke's first change takes a snapshot;
    // masking keeps the shift below 32.
    if (e.strokebuttons == 0) e.strokerecorded = false;
    e.strokebuttons |= 1u << (uint32_t(button) & 31);
}

void releaseButton(EditorState& e, int button) { e.strokebuttons &= ~(1u << (uint32_t(button) & 31)); }

namespace {

// Before a stroke changes the page: the snapshot, unless this stroke took it and nothing
// was recorded since.
void beginStrokeChange(PageStore& s, const EditorState& e) {
    // saveUndoSnapshot and endStrokeChange both bump changes, so anything recorded since this
    // stroke's last dot leaves strokemark behind. Example: with changes at 5, the first dot
    // snapshots (6) and ends at 7 with mark 7; the next dot sees 7 == 7 and skips the snapshot.
    const bool continues = e.strokebuttons != 0 && e.strokerecorded && e.strokepage == s.currentpage &&
                           e.strokemark == s.changes;
    if (!continues) saveUndoSnapshot(s);
}

void endStrokeChange(PageStore& s, EditorState& e) {
    s.changes += 1;
    // With no button held, strokerecorded stays false, so each strokeDot takes its own snapshot,
    // like paintDot.
    e.strokerecorded = e.strokebuttons != 0;
    e.strokepage = s.currentpage;
    e.strokemark = s.changes;
}

}  // namespace

void strokeDot(PageStore& s, EditorState& e, int32_t index) {
    uint8_t& dot = cursorDot(s, e);
    if (dot == index) return;
    beginStrokeChange(s, e);
    dot = static_cast<uint8_t>(index);
    endStrokeChange(s, e);
}

void strokeLine(PageStore& s, EditorState& e, int32_t fromx, int32_t fromy, int32_t index) {
    const ShapeEnds ends{fromx, fromy, e.cursorx, e.cursory};
    uint8_t* dots = currentDots(s);
    // Testing first keeps a line that changes no dot from recording anything.
    if (!shapeChanges(Tool::Line, ends, dots, s.xres, s.yres, static_cast<uint8_t>(index))) return;
    beginStrokeChange(s, e);
    plotShape(Tool::Line, ends, dots, s.xres, s.yres, static_cast<uint8_t>(index));
    endStrokeChange(s, e);
}

void selectColor(EditorState& e, int32_t index) { e.drawcolor = index; }

void clearPage(PageStore& s, const EditorState& e) {
    saveUndoSnapshot(s);
    std::memset(currentDots(s), e.drawcolor, s.pagesize);
}

// Depth-first with the store's preallocated stack: a dot is painted when it is pushed, so
// each dot is pushed at most once and the stack never holds more than the page's dots.
void floodFill(PageStore& s, const EditorState& e) {
    const int32_t xres = s.xres;
    const int32_t yres = s.yres;
    uint8_t* dots = currentDots(s);
    const uint32_t start = uint32_t(e.cursory) * uint32_t(xres) + uint32_t(e.cursorx);
    const uint8_t from = dots[start];
    const uint8_t to = static_cast<uint8_t>(e.drawcolor);
    // Needed for termination as well as to skip the snapshot: if from equalled to, painted dots
    // would still match and be pushed again without end.
    if (from == to) return;
    saveUndoSnapshot(s);

    uint32_t* stack = s.fillstack;
    size_t top = 0;
    dots[start] = to;
    stack[top++] = start;
    while (top > 0) {
        const uint32_t at = stack[--top];
        const int32_t x = int32_t(at % uint32_t(xres));
        const int32_t y = int32_t(at / uint32_t(xres));
        // The x bounds stop at the row's edge, so at + 1 and at - 1 never wrap onto the
        // neighbouring row.
        if (x + 1 < xres && dots[at + 1] == from) { dots[at + 1] = to; stack[top++] = at + 1; }
        if (y + 1 < yres && dots[at + xres] == from) { dots[at + xres] = to; stack[top++] = at + xres; }
        if (x > 0 && dots[at - 1] == from) { dots[at - 1] = to; stack[top++] = at - 1; }
        if (y > 0 && dots[at - xres] == from) { dots[at - xres] = to; stack[top++] = at - xres; }
    }
}

void stepCursor(PageStore& s, EditorState& e, CursorStep step) {
    switch (step) {
        case CursorStep::Left: if (e.cursorx > 0) e.cursorx -= 1; break;
        case CursorStep::Right: if (e.cursorx < s.xres - 1) e.cursorx += 1; break;
        case CursorStep::Up: if (e.cursory > 0) e.cursory -= 1; break;
        case CursorStep::Down: if (e.cursory < s.yres - 1) e.cursory += 1; break;
    }
    // Under drawlock each step paints through paintDot, so each step is its own undo step, and a
    // dot already of that colour records nothing.
    if (e.drawlock) paintDot(s, e, e.drawcolor);
}

}  // namespace lg
