#include "display/title.h"

#include <cmath>
#include <cstdio>

#include "pages/page_store.h"

namespace lg {

void formatWindowTitle(const PageStore& s, const EditorState& e, int32_t t, char (&title)[256]) {
    if (((t >> 5) & 255) < 24) {
        std::snprintf(title, sizeof title, "=Lumagrid=   (right mouse button for help/menu)");
        return;
    }
    const int dot = cursorDot(s, e);
    std::snprintf(title, sizeof title,
                  "=Lumagrid=   (page:%d/%d (active:%d/%d)   x:%d y:%d c:%d   drawcolor:%d)",
                  s.currentpage + 1, s.pagecount, s.firstactive + 1, s.lastactive + 1, e.cursorx + 1,
                  e.cursory + 1, dot + 1, e.drawcolor + 1);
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
    return w.done >= w.count ? 1.0 : double(w.done) / double(w.count);
}

float cursorGrey(int32_t t) {
    return static_cast<float>(std::fabs(std::sin(double((t >> 3) & 255) * 6.2831853 / 255)));
}

}  // namespace lg
