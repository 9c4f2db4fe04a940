#include "commands/startup.h"

#include "commands/recovery.h"
#include "core/palette.h"
#include "display/texel_image.h"
#include "pages/page_store.h"
#include "pages/selection.h"

namespace lg {
namespace {

// Largest display we try to hold: the window is 4 pixels per dot plus one in a signed
// 32-bit size, and 64 bytes of texels per dot must stay far from size_t overflow.
constexpr int32_t MAX_SIDE = (INT32_MAX - 1) / 4;
constexpr uint64_t MAX_DOTS = uint64_t(1) << 34;

}  // namespace

StartupResult createLumagrid(Lumagrid& app, const Settings& settings, bool history) {
    if (const StartupResult invalid = validateSettings(settings); invalid != StartupResult::Ok) return invalid;
    if (settings.xres > MAX_SIDE || settings.yres > MAX_SIDE ||
        uint64_t(settings.xres) * uint64_t(settings.yres) > MAX_DOTS) {
        return StartupResult::TooLarge;
    }

    app = Lumagrid{};
    app.settings = settings;
    app.store.history = history;
    if (!createPalette(app.palette, settings) || !createTexelImage(app.image, settings.xres, settings.yres) ||
        !allocatePageStore(app.store, settings.xres, settings.yres, 1) ||
        !createDrawingState(app.drawing, app.store.pagesize)) {
        destroyLumagrid(app);
        return StartupResult::OutOfMemory;
    }

    EditorState& e = app.editor;
    e.drawcolor = int32_t(settings.numcolors - 1);
    e.cursorx = settings.xres / 2;
    e.cursory = settings.yres / 2;
    e.windowwidth = 4 * settings.xres + 1;
    e.windowheight = 4 * settings.yres + 1;
    return StartupResult::Ok;
}

void destroyLumagrid(Lumagrid& app) {
    releaseRecovery(app);
    releasePageStore(app.store);
    releaseDrawingState(app.drawing);
    releaseTexelImage(app.image);
    releasePalette(app.palette);
}

}  // namespace lg
