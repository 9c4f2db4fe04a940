#include "commands/recovery.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "commands/dialog_paths.h"
#include "formats/output_file.h"
#include "formats/txt.h"

namespace lg {
namespace {

constexpr const char* PREVIOUS_TAIL = "-previous";
// A slow write (many pages, a slow disk) may take at most this share of the time: the next
// waits this many times as long as the last took.
constexpr int64_t SLOW_WRITE_FACTOR = 20;

bool absolute(const char* folder) { return folder && folder[0] == '/'; }

// The copy of an earlier run, set aside: ".txt" becomes "-previous.txt".
std::string previousPath(const std::string& path) {
    return path.substr(0, path.size() - 4) + PREVIOUS_TAIL + ".txt";
}

// mkdir -p, new folders private to the user as state folders are.
bool makeFolders(const std::string& folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return isFolder(folder.c_str());
}

// Writes every page; gives whether it worked and how long it took.
bool writeCopy(Lumagrid& app, int64_t& tookms) {
    RecoveryState& r = app.recovery;
    if (r.earlier) {
        std::rename(r.path, previousPath(r.path).c_str());
        r.earlier = false;
    }
    const auto start = std::chrono::steady_clock::now();
    OutputFile out;
    bool ok = beginOutputFile(out, r.path);
    if (ok) {
        writeTxtPages(app.store, 0, app.store.pagecount - 1, out);
        ok = finishOutputFile(out);
    }
    tookms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (ok) r.written = app.store.changes;
    return ok;
}

}  // namespace

std::string recoveryPath(const Settings& s, const char* toggle, const char* statehome, const char* home) {
    if (toggle && std::strcmp(toggle, "off") == 0) return {};
    if (s.numcolors > TXT_LEVELS) return {};
    std::string folder;
    if (absolute(statehome)) folder = statehome;
    else if (absolute(home)) folder = std::string(home) + "/.local/state";
    else return {};
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder != "/") folder += "/";
    const std::string path = folder + "lumagrid/recovery-" + std::to_string(s.xres) + "x" + std::to_string(s.yres) +
                             "x" + std::to_string(s.numcolors) + ".txt";
    if (previousPath(path).size() > PATH_BUFFER - 1) return {};
    return path;
}

std::string startRecovery(Lumagrid& app, const std::string& path) {
    RecoveryState& r = app.recovery;
    r = RecoveryState{};
    r.written = app.store.changes;
    if (path.empty() || path.size() > PATH_BUFFER - 1) return {};
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!makeFolders(folder)) {
        return "\nlumagrid: no recovery copy is kept: cannot create " + folder + " (" + std::strerror(errno) + ")\n";
    }
    std::memcpy(r.path, path.c_str(), path.size() + 1);
    if (!pathExists(r.path)) return {};
    r.earlier = true;
    return "\nlumagrid: the pages of an earlier run are in " + path + " (h loads them)\n";
}

bool recoveryTick(Lumagrid& app, int64_t now) {
    RecoveryState& r = app.recovery;
    if (!r.path[0] || r.written == app.store.changes || now < r.due) return false;
    int64_t took = 0;
    const bool ok = writeCopy(app, took);
    r.due = now + (SLOW_WRITE_FACTOR * took > RECOVERY_MS ? SLOW_WRITE_FACTOR * took : RECOVERY_MS);
    const bool newFailure = !ok && !r.failing;
    r.failing = !ok;
    return newFailure;
}

void writeRecoveryNow(Lumagrid& app) {
    int64_t took = 0;
    if (app.recovery.path[0] && app.recovery.written != app.store.changes) writeCopy(app, took);
}

}  // namespace lg
