/*
 * Builds the text and timing values the editor shows. The window title alternates between a help
 * hint and a status line. Progress text and the progress share describe a load or save. The cursor
 * frame's grey level pulses with the elapsed time.
 */
#include "display/title.h"

#include <cmath>
#include <cstdio>

#include "pages/page_store.h"
#include "pages/selection.h"

namespace lg {

// A value outside the listed tools gives an empty name.
const char* toolName(Tool tool) {
    switch (tool) {
        case Tool::Pen: return "pen";
        case Tool::Line: return "line";
        case Tool::Rectangle: return "rectangle";
        case Tool::Box: return "box";
        case Tool::Ellipse: return "ellipse";
        case Tool::Disc: return "disc";
        case Tool::Select: return "select";
    }
    return "";
}

void formatWindowTitle(const PageStore& s, const EditorState& e, const DrawingState& d, int32_t t,
                       char (&title)[256], const char* live) {
    int used = 0;
    // used adds up what snprintf reports it would write. Once that reaches the buffer's size, or
    // snprintf returns a negative value, later pieces are dropped. The text is cut short but stays
    // terminated.
    auto append = [&](const char* format, auto... values) {
        if (used >= 0 && size_t(used) < sizeof title) {
            used += std::snprintf(title + used, sizeof title - size_t(used), format, values...);
        }
    };
    // t >> 5 counts 32 ms steps, so 256 steps make 8192 ms, and the first 24 of them (768 ms) show
    // the hint.
    if (((t >> 5) & 255) < 24) {
        append("=Lumagrid=   (right mouse button for help/menu)");
    } else {
        const int dot = cursorDot(s, e);
        append("=Lumagrid=   (page:%d/%d (active:%d/%d)   x:%d y:%d c:%d   drawcolor:%d", s.currentpage + 1,
               s.pagecount, s.firstactive + 1, s.lastactive + 1, e.cursorx + 1, e.cursory + 1, dot + 1,
               e.drawcolor + 1);
        if (d.tool != Tool::Pen) append("   tool:%s", toolName(d.tool));
        DotRect selected = d.selection;
        // While a selection is being dragged, the cursor is its moving corner.
        if (d.drag.active && d.drag.tool == Tool::Select) selected = rectBetween(d.drag.x0, d.drag.y0, e.cursorx, e.cursory);
        else if (d.floating.active) selected = floatingRect(d.floating);
        if (selected.width > 0) append("   selection:%dx%d", selected.width, selected.height);
        append(")");
    }
    if (live) append("   live:%s", live);
}

int formatWork(const WorkProgress& w, char* text, size_t size) {
    const bool loading = w.kind == WorkKind::Loading;
    const char* verb = loading ? "loading" : "saving";
    const char* unit = loading ? "frames" : "pages";
    const long long done = w.done, count = w.count;
    // A guess the work has already passed is no count at all.
    if (count <= 0 || (w.estimated && done > count)) return std::snprintf(text, size, "%s %lld %s", verb, done, unit);
    return std::snprintf(text, size, "%s %lld / %s%lld %s", verb, done, w.estimated ? "~" : "", count, unit);
}

double workShare(const WorkProgress& w) {
    if (w.count <= 0) return 0;
    // Done beyond the count is clamped to 1.
    return w.done >= w.count ? 1.0 : double(w.done) / double(w.count);
}

float cursorGrey(int32_t t) {
    // (t >> 3) & 255 runs one full sine turn every 2048 ms. fabs makes two pulses per turn from 0
    // to 1; at t = 512 the step is 64 and the grey is about 1.
    return static_cast<float>(std::fabs(std::sin(double((t >> 3) & 255) * 6.2831853 / 255)));
}

}  // namespace lg
