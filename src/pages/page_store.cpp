#include "pages/page_store.h"

#include <cstdlib>
#include <cstring>

#include "pages/undo.h"

namespace lg {
namespace {

void* allocateBytes(Lumagrid& app, size_t bytes) {
    return app.store.allocate ? app.store.allocate(bytes) : std::malloc(bytes);
}

// The list grows by doubling; the old list is kept when the new one cannot be had.
bool ensureCapacity(Lumagrid& app, int32_t needed) {
    PageStore& s = app.store;
    if (needed <= s.capacity) return true;
    int32_t capacity = s.capacity > 0 ? s.capacity : 4;
    while (capacity < needed) capacity *= 2;
    auto* pages = static_cast<StoredPage*>(allocateBytes(app, sizeof(StoredPage) * size_t(capacity)));
    if (!pages) return false;
    if (s.pagecount > 0) std::memcpy(pages, s.pages, sizeof(StoredPage) * size_t(s.pagecount));
    std::free(s.pages);
    s.pages = pages;
    s.capacity = capacity;
    return true;
}

// A blank page with an empty history, or false with nothing held.
bool newBlankPage(Lumagrid& app, StoredPage& page) {
    const size_t size = app.store.pagesize;
    auto* dots = static_cast<uint8_t*>(allocateBytes(app, size));
    if (!dots) return false;
    auto* ring = static_cast<uint8_t*>(allocateBytes(app, size * UNDO_SLOTS));
    if (!ring) {
        std::free(dots);
        return false;
    }
    std::memset(dots, 0, size);
    page.dots = dots;
    page.history = UndoHistory{ring, -1, -1};
    return true;
}

void releasePage(StoredPage& page) {
    std::free(page.dots);
    std::free(page.history.ring);
    page = StoredPage{};
}

}  // namespace

bool allocatePageStore(Lumagrid& app, int32_t count) {
    PageStore& s = app.store;
    s.pagesize = size_t(app.settings.xres) * size_t(app.settings.yres);
    s.pagecount = 0;
    s.currentpage = s.firstactive = s.lastactive = 0;
    if (!ensureCapacity(app, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!newBlankPage(app, s.pages[i])) {
            releasePageStore(app);
            return false;
        }
        s.pagecount = i + 1;
    }
    s.fillstack = static_cast<uint32_t*>(allocateBytes(app, sizeof(uint32_t) * s.pagesize));
    if (!s.fillstack) {
        releasePageStore(app);
        return false;
    }
    return true;
}

void releasePageStore(Lumagrid& app) {
    PageStore& s = app.store;
    for (int32_t i = 0; i < s.pagecount; ++i) releasePage(s.pages[i]);
    std::free(s.pages);
    std::free(s.fillstack);
    s.pages = nullptr;
    s.fillstack = nullptr;
    s.capacity = s.pagecount = 0;
    s.currentpage = s.firstactive = s.lastactive = 0;
}

uint8_t* currentDots(Lumagrid& app) { return app.store.pages[app.store.currentpage].dots; }
const uint8_t* currentDots(const Lumagrid& app) { return app.store.pages[app.store.currentpage].dots; }

void advancePage(Lumagrid& app) {
    PageStore& s = app.store;
    if (s.currentpage < s.pagecount - 1) {
        s.currentpage += 1;
        return;
    }
    StoredPage page;
    if (!ensureCapacity(app, s.pagecount + 1) || !newBlankPage(app, page)) return;
    if (s.lastactive == s.pagecount - 1) s.lastactive += 1;
    s.pages[s.pagecount] = page;
    s.pagecount += 1;
    s.currentpage += 1;
}

void previousPage(Lumagrid& app) {
    if (app.store.currentpage > 0) app.store.currentpage -= 1;
}

void insertPage(Lumagrid& app) {
    PageStore& s = app.store;
    StoredPage page;
    if (!ensureCapacity(app, s.pagecount + 1) || !newBlankPage(app, page)) return;
    if (s.lastactive == s.pagecount - 1) s.lastactive += 1;
    s.currentpage += 1;
    std::memmove(&s.pages[s.currentpage + 1], &s.pages[s.currentpage],
                 sizeof(StoredPage) * size_t(s.pagecount - s.currentpage));
    s.pagecount += 1;
    s.pages[s.currentpage] = page;
}

void deletePage(Lumagrid& app) {
    PageStore& s = app.store;
    if (s.pagecount <= 1) return;
    releasePage(s.pages[s.currentpage]);
    std::memmove(&s.pages[s.currentpage], &s.pages[s.currentpage + 1],
                 sizeof(StoredPage) * size_t(s.pagecount - s.currentpage - 1));
    s.pagecount -= 1;
    if (s.lastactive == s.pagecount) s.lastactive = s.pagecount - 1;
    if (s.firstactive == s.pagecount) s.firstactive = s.pagecount - 1;
    if (s.currentpage == s.pagecount) s.currentpage = s.pagecount - 1;
}

void copyPreviousPage(Lumagrid& app) {
    PageStore& s = app.store;
    if (s.currentpage <= 0) return;
    saveUndoSnapshot(app);
    std::memcpy(s.pages[s.currentpage].dots, s.pages[s.currentpage - 1].dots, s.pagesize);
}

void setFirstActive(Lumagrid& app) { app.store.firstactive = app.store.currentpage; }
void setLastActive(Lumagrid& app) { app.store.lastactive = app.store.currentpage; }

void playbackStep(Lumagrid& app) {
    if (!app.editor.playback) return;
    if (app.window.sleepMs) app.window.sleepMs(app.window.user, 25);
    PageStore& s = app.store;
    s.currentpage += 1;
    if (s.currentpage > s.lastactive) s.currentpage = s.firstactive;
}

}  // namespace lg
