// What the load commands share: the choice of reader by the path's tail and the box for a
// source of the wrong size. Internal to src/import.
#pragma once

#include <cstring>

#include "app/dialogs.h"

namespace lg {

// Compared case-sensitively and without regard to a dot before the tail.
inline bool pathEndsWith(const char* path, const char* tail) {
    const size_t n = std::strlen(path), t = std::strlen(tail);
    return n >= t && std::memcmp(path + n - t, tail, t) == 0;
}

inline void showWrongSize(Lumagrid& app) {
    showError(app, "Resolution does not match the DMD, please change resolution via command line options", "LoadPic");
}

}  // namespace lg
