// Files written whole or not at all: the content goes to a temporary file beside the target,
// which replaces the target only after it was written, synced and closed without error; the
// folder is synced after the rename, so the new file survives a power cut. A failed or
// interrupted save therefore never leaves a half-written file in place of an old one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace lg {

struct OutputFile {
    FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;  // the file's write buffer, while it is open
    std::string target;     // the path finally replaced (symbolic links resolved)
    std::string temporary;  // beside the target until finishOutputFile
    bool failed = false;
};

// Creates the temporary file for path; false (nothing left behind) when it cannot.
bool beginOutputFile(OutputFile& out, const char* path);
// Appends bytes; a failure is remembered and reported by finishOutputFile.
void writeOutput(OutputFile& out, const void* data, size_t size);
inline void writeOutput(OutputFile& out, const std::string& text) { writeOutput(out, text.data(), text.size()); }
// Syncs, closes and renames over the target, then syncs its folder. On a failure before the
// rename the temporary file is removed, the target is left as it was, and the result is
// false; false too when the folder cannot be synced (the target is then the new file).
bool finishOutputFile(OutputFile& out);
// finishOutputFile in two steps, for files that replace their targets only together: sync
// and close the temporary file (kept), then rename it over the target. On failure each
// removes the temporary file and returns false; abandonOutputFile removes a closed one.
bool closeOutputFile(OutputFile& out);
bool placeOutputFile(OutputFile& out);
// Removes the temporary file (open or closed) without touching the target.
void abandonOutputFile(OutputFile& out);

}  // namespace lg
