// Start-up settings from the command line.
#pragma once

#include <string>

#include "core/lumagrid.h"

namespace lg {

enum class StartupResult { Ok, BadSize, BadColors, TooLarge, OutOfMemory };

// The one line (without the program's name) that says why start-up failed.
const char* startupMessage(StartupResult result);

// argc/argv as left after the window toolkit took its own options out. Exactly five
// arguments (x y c b s) are read with atoi, anything else gives the defaults. The console
// text, without a final line break, goes to `console`. The bounds of start-up are applied
// (numcolors <= 256, darkestpercent <= 100, stencilcolor < numcolors else 0); sizes below 1
// and a numcolors of 0 are left for validateSettings to refuse.
Settings parseCommandLine(int argc, const char* const* argv, std::string& console);

// Ok when the settings can be worked with (see startupMessage for the others).
StartupResult validateSettings(const Settings& settings);

// The start-up bounds alone (also used by the converter's options).
void applySettingBounds(Settings& settings);

}  // namespace lg
