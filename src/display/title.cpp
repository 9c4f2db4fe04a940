#include "display/title.h"

#include <cmath>
#include <cstdio>

#include "pages/page_store.h"

namespace lg {

void formatWindowTitle(const PageStore& s, const EditorState& e, int32_t t, char (&title)[256], const char* live) {
    int length = 0;
    if (((t >> 5) & 255) < 24) {
        length = std::snprintf(title, sizeof title, "=Lumagrid=   (right mouse button for help/menu)");
    } else {
        const int dot = cursorDot(s, e);
        length = std::snprintf(title, sizeof title,
                               "=Lumagrid=   (page:%d/%d (active:%d/%d)   x:%d y:%d c:%d   drawcolor:%d)",
                               s.currentpage + 1, s.pagecount, s.firstactive + 1, s.lastactive + 1, e.cursorx + 1,
                               e.cursory + 1, dot + 1, e.drawcolor + 1);
    }
    if (live && length > 0 && size_t(length) < sizeof title) {
        std::snprintf(title + length, sizeof title - size_t(length), "   live:%s", live);
    }
}

float cursorGrey(int32_t t) {
    return static_cast<float>(std::fabs(std::sin(double((t >> 3) & 255) * 6.2831853 / 255)));
}

}  // namespace lg
