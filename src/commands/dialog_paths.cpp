/*
 * Applies the dialogs' path rules with POSIX stat: a typed save name gets the default extension
 * when it has none, and a path to open must fit the buffer, exist and not be a folder.
 */
#include "commands/dialog_paths.h"

#include <sys/stat.h>

#include <cstring>

namespace lg {

bool completeSavePath(const char* typed, const char* defaultext, char* path) {
    const size_t length = std::strlen(typed);
    const char* slash = std::strrchr(typed, '/');
    const char* name = slash ? slash + 1 : typed;
    const char* dot = std::strrchr(name, '.');
    // A leading dot marks a hidden file, not an extension.
    const bool hasExtension = dot && dot != name && dot[1] != '\0';
    const bool append = defaultext && *defaultext && *name && !hasExtension;
    const bool endsInDot = dot && dot != name && dot[1] == '\0';
    const size_t extlength = append ? std::strlen(defaultext) + (endsInDot ? 0 : 1) : 0;
    // The limit leaves room for the terminating null. For example, "notes" with "txt" needs 5 + 4
    // characters and "notes." needs 6 + 3; both come out as "notes.txt".
    if (length + extlength > PATH_BUFFER - 1) return false;
    std::memcpy(path, typed, length);
    size_t end = length;
    if (append) {
        if (!endsInDot) path[end++] = '.';
        std::memcpy(path + end, defaultext, std::strlen(defaultext));
        end += std::strlen(defaultext);
    }
    path[end] = '\0';
    return true;
}

bool pathExists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

bool isFolder(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

OpenPathCheck checkOpenPath(const char* path) {
    if (std::strlen(path) > PATH_BUFFER - 1) return OpenPathCheck::TooLong;
    struct stat info;
    // Any failure of stat, not only a missing file, is reported as Missing.
    if (stat(path, &info) != 0) return OpenPathCheck::Missing;
    if (S_ISDIR(info.st_mode)) return OpenPathCheck::Folder;
    return OpenPathCheck::Ok;
}

}  // namespace lg
