// What the load commands (import.cpp, animation.cpp) share: the box for a failed load.
#pragma once

#include "commands/import.h"

namespace lg {

// Shows the box for a failed load of path: "<path> <what is wrong>", with detail (the
// system's or a library's own words) after a colon when given. Titled "UhOh!" for videos,
// "LoadPic" for everything else; WrongSize shows its fixed text alone. Returns result.
ImportResult reportImport(Lumagrid& app, ImportResult result, const char* path, const char* detail = nullptr);

}  // namespace lg
