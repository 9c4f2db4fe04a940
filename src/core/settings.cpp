/*
 * Turns the command line into Settings, clamps them to the start-up bounds, checks what the bounds
 * leave, and gives each failure its one-line message.
 */
#include "core/settings.h"

#include <cstdio>
#include <cstdlib>

namespace lg {

void applySettingBounds(Settings& s) {
    if (s.numcolors > 256) s.numcolors = 256;
    if (s.darkestpercent > 100) s.darkestpercent = 100;
    // Runs after numcolors is capped, so the stencil is checked against the capped count.
    if (s.stencilcolor >= s.numcolors) s.stencilcolor = 0;
}

Settings parseCommandLine(int argc, const char* const* argv, std::string& console) {
    Settings s;
    char text[512];
    if (argc == 6) {
        s.xres = std::atoi(argv[1]);
        s.yres = std::atoi(argv[2]);
        s.numcolors = static_cast<uint32_t>(std::atoi(argv[3]));
        s.darkestpercent = static_cast<uint32_t>(std::atoi(argv[4]));
        const uint32_t stencil = static_cast<uint32_t>(std::atoi(argv[5]));
        std::snprintf(text, sizeof text,
                      "using %ux%u with %u colors\ndarkest color maps to %u%% brightness\n"
                      "color %u maps to (optional) stencil",
                      static_cast<uint32_t>(s.xres), static_cast<uint32_t>(s.yres), s.numcolors,
                      s.darkestpercent, stencil);
        // The argument counts from 1 and is stored from 0; an argument of 0 wraps to the largest
        // uint32_t, which applySettingBounds then turns into 0.
        s.stencilcolor = stencil - 1;
    } else {
        std::snprintf(text, sizeof text,
                      "defaulting to 128x32 with 4 colors\ndarkest color maps to 20%% brightness\n"
                      "color 2 maps to (optional) stencil\n\nuse 'lumagrid x y c b s' to "
                      "change defaults");
    }
    // snprintf has already cut the text to at most 511 characters plus the terminating zero.
    console = text;
    applySettingBounds(s);
    return s;
}

const char* startupMessage(StartupResult result) {
    switch (result) {
        case StartupResult::Ok: return "";
        case StartupResult::BadSize: return "the display needs at least 1 x 1 dots (x and y must be 1 or more)";
        case StartupResult::BadColors: return "the display needs at least 1 colour (c must be 1 or more)";
        case StartupResult::TooLarge: return "the display is larger than this machine can show";
        case StartupResult::OutOfMemory: return "not enough memory for a display of this size";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

StartupResult validateSettings(const Settings& s) {
    if (s.xres < 1 || s.yres < 1) return StartupResult::BadSize;
    // numcolors above 256 was already capped, so only zero is refused here.
    if (s.numcolors == 0) return StartupResult::BadColors;
    return StartupResult::Ok;
}

}  // namespace lg
