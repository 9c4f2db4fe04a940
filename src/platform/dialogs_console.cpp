/*
 * Console forms of the editor's dialogs: each prints a prompt to an output stream and reads its
 * answer one line at a time from an input stream. Both streams come from the ConsoleStreams passed
 * as the user pointer, with stdin and stderr as fallbacks. readLine does all the reading and holds
 * every line to a bounded buffer. readAnswer and readPath turn end of input, overlong lines and
 * empty lines into reported cancels. The path dialogs then check the path with the dialog_paths
 * helpers before copying it out with its terminator.
 */
#include "platform/dialogs_console.h"

#include <cstring>
#include <string>

#include "commands/dialog_paths.h"

namespace lg {
namespace {

std::FILE* input(void* user) {
    const auto* streams = static_cast<const ConsoleStreams*>(user);
    // A null user, or a null stream within it, falls back to the standard stream.
    return streams && streams->in ? streams->in : stdin;
}

std::FILE* output(void* user) {
    const auto* streams = static_cast<const ConsoleStreams*>(user);
    return streams && streams->out ? streams->out : stderr;
}

enum class Line { Read, TooLong, End };

// A path line and the carriage return of a Windows line end.
constexpr size_t LINE_BUFFER = PATH_BUFFER + 1;

// One line without its line end into `line` (LINE_BUFFER bytes). A line of more than `limit`
// (at most PATH_BUFFER - 1) characters is consumed whole and reported as TooLong; a last line
// without a line end still counts.
Line readLine(std::FILE* in, char* line, size_t limit = PATH_BUFFER - 1) {
    size_t length = 0;
    bool tooLong = false;
    int c;
    while ((c = std::getc(in)) != EOF && c != '\n') {
        // Stores at most LINE_BUFFER - 1 bytes so the terminator always fits; the rest of an
        // overlong line is still read and dropped, so the next read starts on the next line.
        if (length < LINE_BUFFER - 1) {
            line[length++] = char(c);
        } else {
            tooLong = true;
        }
    }
    // End of input counts as End only when nothing came before it: a last line without a newline
    // is returned as Read, and a bare newline as an empty Read.
    if (c == EOF && length == 0 && !tooLong) return Line::End;
    // The carriage return is stripped before the limit is compared, so a path of exactly
    // PATH_BUFFER - 1 characters with a Windows line end still passes.
    if (length > 0 && line[length - 1] == '\r') --length;
    line[length] = '\0';
    // With limit 3, abcd is stored whole but is TooLong by its length; a line longer than the
    // buffer is TooLong through the flag.
    return tooLong || length > limit ? Line::TooLong : Line::Read;
}

// The cancel of a path that does not fit PATH_BUFFER, wherever it is found too long.
const std::string PATH_TOO_LONG = "a path holds at most " + std::to_string(PATH_BUFFER - 1) + " characters";
void cancelTooLong(std::FILE* out) { std::fprintf(out, "Cancelled: %s.\n", PATH_TOO_LONG.c_str()); }

// Reads the answer line after its prompt, of at most `limit` characters; false for a cancel,
// said on out: the end of input, a line too long (tooLong says what), an empty line.
bool readAnswer(std::FILE* in, std::FILE* out, char* line, size_t limit, const char* tooLong) {
    switch (readLine(in, line, limit)) {
        case Line::End:
            // The newline ends the prompt line, which the user left by closing input.
            std::fputs("\nCancelled.\n", out);
            return false;
        case Line::TooLong:
            std::fprintf(out, "Cancelled: %s.\n", tooLong);
            return false;
        case Line::Read:
            break;
    }
    if (line[0] == '\0') {
        std::fputs("Cancelled.\n", out);
        return false;
    }
    return true;
}

// Reads the path line after the prompt; false for a cancel (reported when not plain).
bool readPath(std::FILE* in, std::FILE* out, char* line) {
    std::fputs("Path (empty line cancels): ", out);
    std::fflush(out);
    return readAnswer(in, out, line, PATH_BUFFER - 1, PATH_TOO_LONG.c_str());
}

bool askOpenPath(void* user, const FileFilter* filters, int count, char* path, FitMode*, Timing*) {
    std::FILE* out = output(user);
    std::fputs("Open a file (", out);
    for (int i = 0; i < count; ++i) {
        std::fprintf(out, "%s%s %s", i ? ", " : "", filters[i].label, filters[i].pattern);
    }
    std::fputs(")\n", out);
    char line[LINE_BUFFER];
    if (!readPath(input(user), out, line)) return false;
    // Only Ok copies the path out; it fits PATH_BUFFER with its terminator, because readPath
    // refused anything longer.
    switch (checkOpenPath(line)) {
        case OpenPathCheck::Ok:
            std::memcpy(path, line, std::strlen(line) + 1);
            return true;
        case OpenPathCheck::TooLong:
            cancelTooLong(out);
            return false;
        case OpenPathCheck::Missing:
            std::fprintf(out, "Cancelled: %s does not exist.\n", line);
            return false;
        case OpenPathCheck::Folder:
            std::fprintf(out, "Cancelled: %s is a folder.\n", line);
            return false;
    }
    // Reached only for a value outside the four listed.
    return false;
}

bool confirmReplace(void* user, const char* question) {
    std::FILE* out = output(user);
    std::fprintf(out, "%s [y/N] ", question);
    std::fflush(out);
    char answer[LINE_BUFFER];
    // Anything other than a line starting with y or Y answers no, including end of input and an
    // overlong line.
    if (readLine(input(user), answer) == Line::Read && (answer[0] == 'y' || answer[0] == 'Y')) return true;
    std::fputs("Cancelled.\n", out);
    return false;
}

bool askSavePath(void* user, FileFilter filter, const char* defaultext, bool confirm, char* path) {
    std::FILE* in = input(user);
    std::FILE* out = output(user);
    std::fprintf(out, "Save as (%s %s", filter.label, filter.pattern);
    if (defaultext && *defaultext) std::fprintf(out, ", default extension .%s", defaultext);
    std::fputs(")\n", out);
    char line[LINE_BUFFER];
    if (!readPath(in, out, line)) return false;
    char final[PATH_BUFFER];
    // completeSavePath may add the default extension; false means the completed path no longer
    // fits, and it is reported as too long.
    if (!completeSavePath(line, defaultext, final)) {
        cancelTooLong(out);
        return false;
    }
    if (isFolder(final)) {
        std::fprintf(out, "Cancelled: %s is a folder.\n", final);
        return false;
    }
    // Asks only when the caller wants confirmation and the file exists; declining cancels the
    // save.
    if (confirm && pathExists(final) && !confirmReplace(user, (std::string(final) + " already exists. Replace it?").c_str())) {
        return false;
    }
    std::memcpy(path, final, std::strlen(final) + 1);
    return true;
}

bool askText(void* user, TextRequest* request) {
    // The assert makes the TEXT_BUFFER - 1 limit reachable within the line buffer, so the accepted
    // text and its terminator fit request->text.
    static_assert(TEXT_BUFFER <= LINE_BUFFER, "a line of text fits the line reader");
    std::FILE* out = output(user);
    std::fprintf(out, "Text in %s\nText (empty line cancels): ", request->fontresolved);
    std::fflush(out);
    char line[LINE_BUFFER];
    const std::string tooLong = "a line of text holds at most " + std::to_string(TEXT_BUFFER - 1) + " bytes";
    if (!readAnswer(input(user), out, line, TEXT_BUFFER - 1, tooLong.c_str())) return false;
    std::memcpy(request->text, line, std::strlen(line) + 1);
    return true;
}

void askRecovery(void* user, RecoveryOffer* offers, int count) {
    std::FILE* in = input(user);
    std::FILE* out = output(user);
    std::fputs("The pages of editors that are no longer running are kept in recovery copies:\n", out);
    for (int i = 0; i < count; ++i) std::fprintf(out, "  %d. %s\n", i + 1, offers[i].text);
    std::fputs("For each: r restores it, k (or an empty line) keeps it for later, d discards it.\n", out);
    for (int i = 0; i < count; ++i) {
        std::fprintf(out, "Copy %d [r/k/d]: ", i + 1);
        std::fflush(out);
        char answer[LINE_BUFFER];
        const Line read = readLine(in, answer);
        if (read == Line::End) {
            std::fputs("\nThe rest are kept for later.\n", out);
            return;
        }
        // An overlong line reads as no answer, and like k or an empty line it leaves the offer's
        // choice as it came in.
        const char c = read == Line::Read ? answer[0] : '\0';
        if (c == 'd' || c == 'D') {
            offers[i].choice = RecoveryChoice::Discard;
        } else if ((c == 'r' || c == 'R') && offers[i].restorable) {
            offers[i].choice = RecoveryChoice::Restore;
        } else if (c == 'r' || c == 'R') {
            std::fprintf(out, "Copy %d is of other settings; kept for later.\n", i + 1);
        }
    }
}

void showError(void* user, const char* text, const char* title) {
    std::FILE* out = output(user);
    std::fprintf(out, "%s: %s\n", title, text);
    std::fflush(out);
}

}  // namespace

DialogService consoleDialogs(ConsoleStreams* streams) {
    // streams becomes the user pointer handed back to every callback, and it may be null.
    return DialogService{askOpenPath, askSavePath, showError, confirmReplace, askText, askRecovery, streams};
}

}  // namespace lg
