// What the fuzz targets share: a core instance on a small display, and a page budget that
// keeps readers which append pages within memory while still meeting failed appends.
#pragma once

#include <cstdlib>

#include "commands/startup.h"

namespace lgfuzz {

inline lg::Settings displayOf(int32_t xres, int32_t yres, uint32_t numcolors = 4) {
    lg::Settings s;
    s.xres = xres;
    s.yres = yres;
    s.numcolors = numcolors;
    return s;
}

// Page memory left for one input; the store's appends fail once it is spent.
inline size_t pageBudget = 0;

inline void* budgetedAllocate(size_t bytes) {
    if (bytes > pageBudget) return nullptr;
    pageBudget -= bytes;
    return std::malloc(bytes);
}

// A core instance for one input, destroyed with it; later allocations of its page store
// share room for about maxpages more pages.
struct FuzzApp {
    lg::Lumagrid app;
    bool ok;
    FuzzApp(const lg::Settings& s, int32_t maxpages) {
        ok = lg::createLumagrid(app, s) == lg::StartupResult::Ok;
        if (!ok) return;
        // A page is its dots and its undo ring; the page list doubles as it grows, so all
        // the lists it was ever given add up to less than four entries per page.
        const size_t perpage = (lg::UNDO_SLOTS + 1) * app.store.pagesize + 4 * sizeof(lg::StoredPage);
        pageBudget = size_t(maxpages) * perpage;
        app.store.allocate = budgetedAllocate;
    }
    ~FuzzApp() {
        if (ok) lg::destroyLumagrid(app);
    }
    FuzzApp(const FuzzApp&) = delete;
    FuzzApp& operator=(const FuzzApp&) = delete;
};

// Every dot of every page is a colour index of the display.
inline bool pagesValid(const lg::Lumagrid& app) {
    for (int32_t p = 0; p < app.store.pagecount; ++p) {
        for (size_t i = 0; i < app.store.pagesize; ++i) {
            if (app.store.pages[p].dots[i] >= app.settings.numcolors) return false;
        }
    }
    return true;
}

}  // namespace lgfuzz
