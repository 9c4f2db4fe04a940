// What the load commands (import.cpp, animation.cpp) share: the box for a failed load, and
// the path and luminance grid every load of a picture or animation starts from.
#pragma once

#include <cstddef>

#include "commands/dialogs.h"
#include "commands/import.h"

namespace lg {

// Shows the box for a failed load of path: "<path> <what is wrong>", with detail (the
// system's or a library's own words) after a colon when given. Titled "UhOh!" for videos,
// "LoadPic" for everything else; WrongSize shows its fixed text alone. Returns result.
ImportResult reportImport(Lumagrid& app, ImportResult result, const char* path, const char* detail = nullptr);

// The box for a file that cannot be opened, with the system's reason from errno.
ImportResult cannotOpen(Lumagrid& app, const char* path);

// What the open dialog settled besides the path.
struct LoadChoices {
    FitMode fit;
    Timing timing;
};

// Asks for a path with these filters and the settings' fit mode (the dialog may change it),
// and for an animation the settings' timing too, then runs load(path, choices, grid) on a
// luminance grid of the display's size, released afterwards. Without memory for the grid,
// the box says so and nothing is loaded.
template <typename Load>
ImportResult loadIntoGrid(Lumagrid& app, const std::vector<FileFilter>& filters, bool animation, Load load) {
    char path[PATH_BUFFER] = {};
    LoadChoices choices{app.settings.fit, app.settings.timing};
    if (!askOpenPath(app, filters, path, &choices.fit, animation ? &choices.timing : nullptr)) return ImportResult::Cancelled;
    LuminanceGrid grid;
    if (!createLuminanceGrid(grid, app.settings.xres, app.settings.yres))
        return reportImport(app, ImportResult::OutOfMemory, path);
    const ImportResult result = load(static_cast<const char*>(path), choices, grid);
    releaseLuminanceGrid(grid);
    return result;
}

}  // namespace lg
