// A core instance for tests: created with the given settings, destroyed with the test.
#pragma once

#include <cstring>
#include <vector>

#include "commands/startup.h"
#include "display/preview.h"
#include "display/texel_image.h"
#include "pages/page_store.h"

namespace lgtest {

struct TestApp {
    lg::Lumagrid app;
    explicit TestApp(lg::Settings s = {}) {
        if (lg::createLumagrid(app, s) != lg::StartupResult::Ok) std::abort();
    }
    ~TestApp() { lg::destroyLumagrid(app); }
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    uint8_t& dot(int x, int y) { return lg::currentDots(app.store)[y * app.settings.xres + x]; }
    std::vector<uint8_t> page(int index) const {
        const uint8_t* d = app.store.pages[index].dots;
        return std::vector<uint8_t>(d, d + app.store.pagesize);
    }
    std::vector<uint8_t> current() const { return page(app.store.currentpage); }
    void fillCurrent(uint8_t value) { std::memset(lg::currentDots(app.store), value, app.store.pagesize); }
    lg::Lumagrid* operator->() { return &app; }
};

// The texel image of the current page with what the preview shows over it, as a display
// pass builds it (rebuilt even when its cache says nothing changed: tests write dots
// directly).
inline void buildTexels(lg::Lumagrid& app) {
    app.image.keyvalid = false;
    lg::buildPreview(app.image, app.palette, app.editor, app.store, app.drawing);
}

inline lg::Settings settings(int xres, int yres, uint32_t numcolors = 4, uint32_t darkest = 20, uint32_t stencil = 1) {
    lg::Settings s;
    s.xres = xres;
    s.yres = yres;
    s.numcolors = numcolors;
    s.darkestpercent = darkest;
    s.stencilcolor = stencil < numcolors ? stencil : 0;  // as the command line's bounds make it
    return s;
}

}  // namespace lgtest
