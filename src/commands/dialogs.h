// The dialogs as the commands call them, through the program's dialog service.
#pragma once

#include <cstddef>
#include <vector>

#include "core/lumagrid.h"

namespace lg {

// The path picked in an open dialog with this table of filters (the first preselected), or
// false. fit (null for files that are never fitted) starts as the mode the dialog offers
// first and comes back as the one chosen; timing (null for files that are no animation) too.
inline bool askOpenPath(Lumagrid& app, const std::vector<FileFilter>& filters, char (&path)[PATH_BUFFER],
                        FitMode* fit = nullptr, Timing* timing = nullptr) {
    if (!app.dialogs.askOpenPath(app.dialogs.user, filters.data(), int(filters.size()), path, fit, timing)) return false;
    path[PATH_BUFFER - 1] = '\0';
    return true;
}

// The final path of a save dialog (default extension appended, overwrite confirmed when
// `confirm`), or false.
inline bool askSavePath(Lumagrid& app, FileFilter filter, const char* defaultext, bool confirm, char (&path)[PATH_BUFFER]) {
    if (!app.dialogs.askSavePath(app.dialogs.user, filter, defaultext, confirm, path)) return false;
    path[PATH_BUFFER - 1] = '\0';
    return true;
}

// A modal error box; returns when the user has dismissed it.
inline void showError(Lumagrid& app, const char* text, const char* title) {
    app.dialogs.showError(app.dialogs.user, text, title);
}

}  // namespace lg
