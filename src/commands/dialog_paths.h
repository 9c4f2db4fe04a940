// Path rules that every realisation of the file dialogs applies the same way.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The name a save dialog hands back for what the user typed: `typed` as it stands when its
// last component has an extension (a dot after its first character), else with "." and
// `defaultext` appended ("name." gets only the extension). A null or empty `defaultext`, or
// a path ending in "/", appends nothing. False when the result would not fit PATH_BUFFER.
bool completeSavePath(const char* typed, const char* defaultext, char* path);

enum class OpenPathCheck { Ok, TooLong, Missing, Folder };

// Whether an open dialog may hand back `path`: at most PATH_BUFFER - 1 characters, naming
// something that exists and is not a folder.
OpenPathCheck checkOpenPath(const char* path);

// True when `path` names an existing file (anything but a folder counts), i.e. when a save
// must ask before overwriting it.
bool pathExists(const char* path);
bool isFolder(const char* path);

}  // namespace lg
