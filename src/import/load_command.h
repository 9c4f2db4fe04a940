// What the load commands share: the open dialog, the choice of reader by the path's tail and
// the box for a source of the wrong size. Internal to src/import.
#pragma once

#include <cstring>

#include "app/lumagrid.h"

namespace lg {

// The path the user picked, or false when the dialog gave none.
inline bool askLoadPath(Lumagrid& app, const FileFilter* filters, int count, char (&path)[PATH_BUFFER]) {
    if (!app.dialogs.askOpenPath || !app.dialogs.askOpenPath(app.dialogs.user, filters, count, path)) return false;
    path[PATH_BUFFER - 1] = '\0';
    return true;
}

// Compared case-sensitively and without regard to a dot before the tail.
inline bool pathEndsWith(const char* path, const char* tail) {
    const size_t n = std::strlen(path), t = std::strlen(tail);
    return n >= t && std::memcmp(path + n - t, tail, t) == 0;
}

inline void showLoadError(Lumagrid& app, const char* text, const char* title) {
    if (app.dialogs.showError) app.dialogs.showError(app.dialogs.user, text, title);
}

inline void showWrongSize(Lumagrid& app) {
    showLoadError(app, "Resolution does not match the DMD, please change resolution via command line options",
                  "LoadPic");
}

}  // namespace lg
