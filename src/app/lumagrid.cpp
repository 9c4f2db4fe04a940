/*
 * Creates and tears down the program-wide state. createLumagrid checks the settings and the size
 * limits, allocates the display tables, fills the brightness table and colour schemes, sets the
 * editor's defaults from the display size, and finally makes a one-page store. A failed allocation
 * sends it through destroyLumagrid, which frees every table pointer and resets the tables.
 * startupMessage turns each StartupResult into the line shown to the user.
 */
#include "app/lumagrid.h"

#include <cstdlib>

#include "app/settings.h"
#include "display/brightness.h"
#include "display/preview.h"
#include "pages/page_store.h"

namespace lg {
namespace {

// Largest display we try to hold: the window is 4 pixels per dot plus one in a signed
// 32-bit size, and 64 bytes of texels per dot must stay far from size_t overflow.
constexpr int32_t MAX_SIDE = (INT32_MAX - 1) / 4;
// 2^34 dots at 64 bytes of texels each is 2^40 bytes.
constexpr uint64_t MAX_DOTS = uint64_t(1) << 34;

}  // namespace

StartupResult createLumagrid(Lumagrid& app, const Settings& settings) {
    if (const StartupResult invalid = validateSettings(settings); invalid != StartupResult::Ok) return invalid;
    // validateSettings has run first; each side is at most MAX_SIDE, so the 64-bit product cannot
    // overflow.
    if (settings.xres > MAX_SIDE || settings.yres > MAX_SIDE ||
        uint64_t(settings.xres) * uint64_t(settings.yres) > MAX_DOTS) {
        return StartupResult::TooLarge;
    }

    // Starts from empty state so that, on failure, destroyLumagrid meets only the pointers set
    // below and null ones.
    app = Lumagrid{};
    app.settings = settings;
    const uint32_t n = settings.numcolors;

    DisplayTables& d = app.display;
    d.brightness = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * n));
    bool ok = d.brightness != nullptr;
    // Every scheme is allocated even after an earlier failure, and ok records any null.
    for (auto& scheme : d.schemes) {
        scheme = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * n));
        ok = ok && scheme;
    }
    // 16 texels (a 4 x 4 block) per dot; 128 x 32 gives 65,536, zeroed by calloc.
    const size_t texels = size_t(settings.xres) * size_t(settings.yres) * 16;
    d.texels = static_cast<uint32_t*>(std::calloc(texels, sizeof(uint32_t)));
    // 258 blocks of 16 texels: one per colour index (256) plus the two checkers.
    d.blocks = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 16 * 258));
    ok = ok && d.texels && d.blocks;
    if (!ok) {
        destroyLumagrid(app);
        return StartupResult::OutOfMemory;
    }
    buildBrightnessTable(d.brightness, n, settings.darkestpercent);
    buildColorSchemes(d.schemes, d.brightness, n);
    d.texturexres = texturePowerOfTwo(settings.xres);
    d.textureyres = texturePowerOfTwo(settings.yres);

    EditorState& e = app.editor;
    // The last colour index, e.g. 3 with 4 colours.
    e.drawcolor = int32_t(n - 1);
    e.cursorx = settings.xres / 2;
    e.cursory = settings.yres / 2;
    // 4 pixels per dot plus one, e.g. 128 dots give 513.
    e.windowwidth = 4 * settings.xres + 1;
    e.windowheight = 4 * settings.yres + 1;

    if (!allocatePageStore(app, 1)) {
        destroyLumagrid(app);
        return StartupResult::OutOfMemory;
    }
    return StartupResult::Ok;
}

void destroyLumagrid(Lumagrid& app) {
    releasePageStore(app);
    DisplayTables& d = app.display;
    std::free(d.brightness);
    for (auto* scheme : d.schemes) std::free(scheme);
    std::free(d.texels);
    std::free(d.blocks);
    d = DisplayTables{};
}

const char* startupMessage(StartupResult result) {
    switch (result) {
        case StartupResult::Ok: return "";
        case StartupResult::BadSize: return "the display needs at least 1 x 1 dots (x and y must be 1 or more)";
        case StartupResult::BadColors: return "the display needs at least 1 colour (c must be 1 or more)";
        case StartupResult::TooLarge: return "the display is larger than this machine can show";
        case StartupResult::OutOfMemory: return "not enough memory for a display of this size";
    }
    // Reached only for a value outside the listed cases.
    return "";
}

}  // namespace lg
