#include "commands/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/dialog_paths.h"
#include "commands/dialogs.h"
#include "commands/import.h"
#include "commands/load_report.h"
#include "formats/byte_reader.h"
#include "formats/output_file.h"
#include "formats/txt.h"
#include "pages/page_store.h"

namespace lg {

// The pages of one copy: the timer fills it, the writer writes it. The writer owns it while
// busy, the timer otherwise.
struct RecoveryWriter {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;  // a snapshot to write, or stop
    std::condition_variable idle;  // a write is done
    bool busy = false;
    bool stop = false;
    bool finished = false;  // a result waits to be collected
    bool ok = true;         // ... whether that write worked
    int64_t tookms = 0;     // how long the last write took
    std::string path;
    int32_t xres = 0;
    int32_t yres = 0;
    uint8_t* dots = nullptr;  // pagecount pages, one after another
    size_t capacity = 0;      // bytes at dots
    int32_t pagecount = 0;
};

// A copy of an editor that no longer runs, its lock held by this run.
struct Claim {
    std::string path;
    int lockfd = -1;
    Settings settings;
    bool fullsettings = true;  // the name gives darkest and stencil too (names of old versions do not)
    int64_t written = 0;       // last written, seconds since 1970
    int64_t writtenns = 0;     // ... to the nanosecond, which orders copies of one second
    int64_t pages = 0;         // -1: its size fits no number of pages
};
struct RecoveryClaims {
    std::vector<Claim> copies;
};

namespace {

constexpr const char* LOCK_TAIL = ".lock";
constexpr int64_t DAY_SECONDS = 24 * 60 * 60;
// A slow write (many pages, a slow disk) may keep the writer busy at most this share of
// the time: the next waits this many times as long as the last took.
constexpr int64_t SLOW_WRITE_FACTOR = 20;
constexpr int UNIQUE_TRIES = 100;

bool absolute(const char* folder) { return folder && folder[0] == '/'; }

// mkdir -p, new folders private to the user as state folders are.
bool makeFolders(const std::string& folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return isFolder(folder.c_str());
}

std::string lockPath(const std::string& copy) { return copy + LOCK_TAIL; }

// The settings a copy's name gives: "recovery-<x>x<y>x<c>-<b>-<s>-<start>-<pid>.txt", or the
// "recovery-<x>x<y>x<c>.txt" and "...-previous.txt" of older versions. False for other names.
bool parseCopyName(const char* name, Settings& s, bool& full) {
    const size_t n = std::strlen(name);
    if (n < 4 || std::strcmp(name + n - 4, ".txt") != 0) return false;
    int x = 0, y = 0, used = 0;
    unsigned c = 0, b = 0, stencil = 0;
    if (std::sscanf(name, "recovery-%dx%dx%u-%u-%u-%n", &x, &y, &c, &b, &stencil, &used) == 5 && used > 0) {
        full = true;
    } else if (std::sscanf(name, "recovery-%dx%dx%u%n", &x, &y, &c, &used) == 3 &&
               (std::strcmp(name + used, ".txt") == 0 || std::strcmp(name + used, "-previous.txt") == 0)) {
        full = false;
    } else {
        return false;
    }
    if (x < 1 || y < 1 || c < 1 || c > TXT_LEVELS) return false;
    s.xres = x;
    s.yres = y;
    s.numcolors = c;
    s.darkestpercent = b;
    s.stencilcolor = stencil - 1;
    return true;
}

// The temporary files a write of `copy` left when its editor died.
void removeLeftovers(const std::string& folder, const std::string& copyname) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == copyname.size() + 7 && name.compare(0, copyname.size() + 1, copyname + ".") == 0 &&
            name.compare(copyname.size(), std::string::npos, LOCK_TAIL) != 0) {
            unlink((folder + "/" + name).c_str());
        }
    }
    closedir(dir);
}

// Takes the lock of `copy` when no running editor holds it; -1 when one does (or it cannot
// be had).
int claimLock(const std::string& copy) {
    const int fd = open(lockPath(copy).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Removes a copy whose lock this run holds, and its lock.
void removeCopy(const std::string& folder, const std::string& path, int lockfd) {
    unlink(path.c_str());
    removeLeftovers(folder, path.substr(folder.size() + 1));
    unlink(lockPath(path).c_str());
    close(lockfd);
}

// Lets a claimed copy go for a later run: its lock goes, the copy stays.
void letGo(const Claim& c) {
    unlink(lockPath(c.path).c_str());
    close(c.lockfd);
}

// Pages in a copy of `size` bytes: each page is yres lines of xres + 1 characters, with an
// empty line between two pages.
int64_t pagesOfSize(int64_t size, const Settings& s) {
    const int64_t page = int64_t(s.yres) * (int64_t(s.xres) + 1) + 1;
    return size > 0 && (size + 1) % page == 0 ? (size + 1) / page : -1;
}

// The other copies in the folder: too old ones go, the others whose editor no longer runs
// are claimed. Stray locks and temporary files of dead editors go too.
void claimCopies(RecoveryState& r, const std::string& folder, const std::string& own, int64_t now) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        if (path == own) continue;
        Settings s;
        bool full = true;
        const size_t tail = std::strlen(LOCK_TAIL);
        if (name.size() > tail && name.compare(name.size() - tail, tail, LOCK_TAIL) == 0) {
            // A lock whose copy was never written: its editor died before the first change.
            const std::string copy = path.substr(0, path.size() - tail);
            if (pathExists(copy.c_str()) || copy == own) continue;
            const int fd = claimLock(copy);
            if (fd >= 0) removeCopy(folder, copy, fd);
            continue;
        }
        if (!parseCopyName(name.c_str(), s, full)) continue;
        const int fd = claimLock(path);
        if (fd < 0) continue;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            continue;
        }
        if (now - int64_t(st.st_mtime) > RECOVERY_KEEP_DAYS * DAY_SECONDS) {
            removeCopy(folder, path, fd);
            continue;
        }
        removeLeftovers(folder, name);
        if (!r.claims) r.claims = new RecoveryClaims;
        const int64_t ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        r.claims->copies.push_back({path, fd, s, full, int64_t(st.st_mtime), ns, pagesOfSize(int64_t(st.st_size), s)});
    }
}

// The command line that starts an editor of a copy's settings.
std::string commandLine(const Claim& c) {
    const Settings& s = c.settings;
    std::string line = "lumagrid " + std::to_string(s.xres) + " " + std::to_string(s.yres) + " " + std::to_string(s.numcolors);
    if (c.fullsettings) line += " " + std::to_string(s.darkestpercent) + " " + std::to_string(s.stencilcolor + 1);
    return line;
}

bool restorable(const Claim& c, const Settings& here) {
    return c.settings.xres == here.xres && c.settings.yres == here.yres && c.settings.numcolors == here.numcolors;
}

// "written 2025-01-02 13:04, 3 pages, 128 x 32 dots, 4 levels (lumagrid 128 32 4 20 2)"
std::string offerText(const Claim& c, const Settings& here) {
    char when[32] = "?";
    const time_t t = time_t(c.written);
    tm local;
    if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    const Settings& s = c.settings;
    std::string text = std::string("written ") + when + ", ";
    if (c.pages < 0) text += "pages unreadable";
    else text += std::to_string(c.pages) + (c.pages == 1 ? " page" : " pages");
    text += ", " + std::to_string(s.xres) + " x " + std::to_string(s.yres) + " dots, " + std::to_string(s.numcolors) +
            (s.numcolors == 1 ? " level" : " levels") + " (" + commandLine(c) + ")";
    if (!restorable(c, here)) text += "; start " + commandLine(c) + " to restore it";
    return text;
}

void writerLoop(RecoveryWriter* w);

// The snapshot's pages through a temporary file; runs on the writer (or on the main thread
// when the writer is idle).
bool writeSnapshot(RecoveryWriter& w) {
    OutputFile out;
    if (!beginOutputFile(out, w.path.c_str())) return false;
    std::vector<char> line(size_t(w.xres) + 1);
    const size_t pagesize = size_t(w.xres) * size_t(w.yres);
    for (int32_t p = 0; p < w.pagecount; ++p) {
        if (p > 0) writeOutput(out, "\n", 1);
        writeTxtPage(w.dots + size_t(p) * pagesize, w.xres, w.yres, line.data(), out);
    }
    return finishOutputFile(out);
}

int64_t timedWrite(RecoveryWriter& w, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = writeSnapshot(w);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

void writerLoop(RecoveryWriter* w) {
    std::unique_lock<std::mutex> lock(w->mutex);
    for (;;) {
        w->wake.wait(lock, [w] { return w->busy || w->stop; });
        if (w->busy) {
            lock.unlock();
            bool ok = false;
            const int64_t took = timedWrite(*w, ok);
            lock.lock();
            w->ok = ok;
            w->tookms = took;
            w->finished = true;
            w->busy = false;
            w->idle.notify_all();
        }
        if (w->stop) return;
    }
}

// Copies the store's dots into the writer's buffer (the writer is idle); false without memory.
bool takeSnapshot(RecoveryWriter& w, const PageStore& store) {
    const size_t need = size_t(store.pagecount) * store.pagesize;
    if (need > w.capacity) {
        void* grown = std::realloc(w.dots, need);
        if (!grown) return false;
        w.dots = static_cast<uint8_t*>(grown);
        w.capacity = need;
    }
    for (int32_t p = 0; p < store.pagecount; ++p)
        std::memcpy(w.dots + size_t(p) * store.pagesize, store.pages[p].dots, store.pagesize);
    w.pagecount = store.pagecount;
    return true;
}

// A finished write's result into the state; true when it failed and the one before had not.
bool collect(RecoveryState& r) {
    RecoveryWriter& w = *r.writer;
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.finished) return false;
    w.finished = false;
    if (w.ok) r.written = r.writing;
    const bool newFailure = !w.ok && !r.failing;
    r.failing = !w.ok;
    return newFailure;
}

// Writes the pages on this thread if they changed since the copy on disk. True when the copy
// holds them.
bool writeAtOnce(Lumagrid& app) {
    RecoveryState& r = app.recovery;
    if (!r.writer) return false;
    settleRecovery(app);
    collect(r);
    if (r.written == app.store.changes) return true;
    RecoveryWriter& w = *r.writer;
    bool ok = takeSnapshot(w, app.store);
    if (ok) timedWrite(w, ok);
    if (ok) r.written = app.store.changes;
    r.failing = !ok;
    return ok;
}

void stopWriter(RecoveryState& r) {
    RecoveryWriter* w = r.writer;
    if (!w) return;
    {
        std::lock_guard<std::mutex> lock(w->mutex);
        w->stop = true;
    }
    w->wake.notify_all();
    if (w->thread.joinable()) w->thread.join();
    std::free(w->dots);
    delete w;
    r.writer = nullptr;
}

// `dying`: as when the editor dies, the lock files stay.
void releaseClaims(RecoveryState& r, bool dying) {
    if (!r.claims) return;
    for (const Claim& c : r.claims->copies) {
        if (dying) close(c.lockfd);
        else letGo(c);
    }
    delete r.claims;
    r.claims = nullptr;
}

// This run's copy name in the folder and its lock, taken exclusively; false when no name can
// be had.
bool takeName(RecoveryState& r, const std::string& folder, const Settings& s, int64_t now) {
    char start[32] = "0";
    const time_t t = time_t(now);
    tm local;
    if (localtime_r(&t, &local)) std::strftime(start, sizeof start, "%Y%m%d-%H%M%S", &local);
    const std::string stem = folder + "/recovery-" + std::to_string(s.xres) + "x" + std::to_string(s.yres) + "x" +
                             std::to_string(s.numcolors) + "-" + std::to_string(s.darkestpercent) + "-" +
                             std::to_string(s.stencilcolor + 1) + "-" + start + "-" + std::to_string(getpid());
    for (int n = 1; n <= UNIQUE_TRIES; ++n) {
        const std::string path = stem + (n > 1 ? "-" + std::to_string(n) : "") + ".txt";
        // Room for the lock's and the temporary files' tails.
        if (path.size() + 8 > PATH_BUFFER - 1) return false;
        if (pathExists(path.c_str())) continue;
        const int fd = open(lockPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return false;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            unlink(lockPath(path).c_str());
            return false;
        }
        std::memcpy(r.path, path.c_str(), path.size() + 1);
        r.lockfd = fd;
        return true;
    }
    return false;
}

}  // namespace

std::string recoveryFolder(const char* toggle, const char* statehome, const char* home) {
    if (toggle && std::strcmp(toggle, "off") == 0) return {};
    std::string folder;
    if (absolute(statehome)) folder = statehome;
    else if (absolute(home)) folder = std::string(home) + "/.local/state";
    else return {};
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return (folder == "/" ? "" : folder) + "/lumagrid";
}

std::string startRecovery(Lumagrid& app, const std::string& folder, int64_t now) {
    releaseRecovery(app);
    RecoveryState& r = app.recovery;
    r.written = app.store.changes;
    if (folder.empty() || app.settings.numcolors > TXT_LEVELS) return {};
    const std::string no = "No recovery copy is kept: ";
    if (!makeFolders(folder)) return no + "cannot create " + folder + " (" + std::strerror(errno) + ").";
    if (!takeName(r, folder, app.settings, now)) return no + "cannot take a name in " + folder + ".";
    r.writer = new RecoveryWriter;
    r.writer->path = r.path;
    r.writer->xres = app.settings.xres;
    r.writer->yres = app.settings.yres;
    try {
        r.writer->thread = std::thread(writerLoop, r.writer);
    } catch (...) {
        endRecovery(app);
        return no + "cannot start its writer.";
    }
    claimCopies(r, folder, r.path, now);
    return {};
}

int offerRecoveryCopies(Lumagrid& app) {
    RecoveryState& r = app.recovery;
    if (!r.claims || r.claims->copies.empty()) return 0;
    std::vector<Claim>& copies = r.claims->copies;
    std::stable_sort(copies.begin(), copies.end(), [](const Claim& a, const Claim& b) { return a.writtenns > b.writtenns; });
    std::vector<std::string> texts;
    std::vector<RecoveryOffer> offers;
    for (const Claim& c : copies) texts.push_back(offerText(c, app.settings));
    for (size_t i = 0; i < copies.size(); ++i)
        offers.push_back({texts[i].c_str(), restorable(copies[i], app.settings), RecoveryChoice::Keep});
    app.dialogs.askRecovery(app.dialogs.user, offers.data(), int(offers.size()));

    const std::string folder = std::string(r.path).substr(0, std::string(r.path).rfind('/'));
    PageStore& store = app.store;
    std::vector<size_t> restored;
    for (size_t i = 0; i < copies.size(); ++i) {
        const Claim& c = copies[i];
        if (offers[i].choice == RecoveryChoice::Discard) {
            removeCopy(folder, c.path, c.lockfd);
            continue;
        }
        if (offers[i].choice != RecoveryChoice::Restore || !offers[i].restorable) {
            letGo(c);
            continue;
        }
        ByteReader reader;
        if (!openByteReader(reader, c.path.c_str())) {
            cannotOpen(app, c.path.c_str());
            letGo(c);
            continue;
        }
        const Settings& s = app.settings;
        TxtRead read = readTxtPicture(reader, s.xres, s.yres, s.numcolors);
        closeByteReader(reader);
        if (read.result != TxtResult::Ok) {
            if (read.result == TxtResult::OutOfMemory) reportImport(app, ImportResult::OutOfMemory, c.path.c_str());
            else reportImport(app, ImportResult::NotTxt, c.path.c_str(), txtReadMessage(read, s.xres, s.yres, s.numcolors).c_str());
            letGo(c);
            continue;
        }
        // The first copy takes the blank start page, each further one begins on a new page.
        store.currentpage = restored.empty() ? 0 : store.pagecount - 1;
        if (!restored.empty()) {
            const int32_t before = store.pagecount;
            advancePage(store);
            if (store.pagecount == before) {
                releaseTxtRead(read);
                reportImport(app, ImportResult::OutOfMemory, c.path.c_str());
                letGo(c);
                continue;
            }
        }
        placeTxtPages(store, read.dots, read.pagecount);
        releaseTxtRead(read);
        restored.push_back(i);
    }
    store.currentpage = 0;
    // The restored files go once this run's copy holds their pages.
    const bool held = !restored.empty() && writeAtOnce(app);
    for (size_t i : restored) {
        if (held) removeCopy(folder, copies[i].path, copies[i].lockfd);
        else letGo(copies[i]);
    }
    delete r.claims;
    r.claims = nullptr;
    return int(restored.size());
}

bool recoveryTick(Lumagrid& app, int64_t now) {
    RecoveryState& r = app.recovery;
    if (!r.writer) return false;
    bool newFailure = collect(r);
    if (r.hold || r.written == app.store.changes || now < r.due) return newFailure;
    RecoveryWriter& w = *r.writer;
    int64_t took = 0;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.busy) return newFailure;
        took = w.tookms;
    }
    r.due = now + (SLOW_WRITE_FACTOR * took > RECOVERY_MS ? SLOW_WRITE_FACTOR * took : RECOVERY_MS);
    if (!takeSnapshot(w, app.store)) {
        newFailure = newFailure || !r.failing;
        r.failing = true;
        return newFailure;
    }
    r.writing = app.store.changes;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.busy = true;
    }
    w.wake.notify_one();
    return newFailure;
}

void reportRecoveryFailure(Lumagrid& app) {
    const std::string text = std::string("The recovery copy ") + app.recovery.path +
                             " cannot be written (is its folder gone, or the disk full?). Until a copy is written again, "
                             "the pages are kept only by saving them; Lumagrid tries again every 2 seconds.";
    showError(app, text.c_str(), "Recovery");
}

void settleRecovery(Lumagrid& app) {
    RecoveryWriter* w = app.recovery.writer;
    if (!w) return;
    std::unique_lock<std::mutex> lock(w->mutex);
    w->idle.wait(lock, [w] { return !w->busy; });
}

void endRecovery(Lumagrid& app) {
    RecoveryState& r = app.recovery;
    if (!r.hold) writeAtOnce(app);
    stopWriter(r);
    releaseClaims(r, false);
    if (r.lockfd >= 0) {
        unlink(lockPath(r.path).c_str());
        close(r.lockfd);
    }
    r = RecoveryState{};
}

void releaseRecovery(Lumagrid& app) {
    RecoveryState& r = app.recovery;
    stopWriter(r);
    releaseClaims(r, true);
    if (r.lockfd >= 0) close(r.lockfd);
    r = RecoveryState{};
}

}  // namespace lg
