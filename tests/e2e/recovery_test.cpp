// The recovery copy of the real editor: kept while it runs, written at Esc, whole after the
// editor is killed, offered by the runs after it until it is restored or discarded, on the
// console and in the desktop's dialog.
#include <X11/keysym.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "commands/key_map.h"
#include "commands/open_file.h"
#include "commands/recovery.h"
#include "file_test_support.h"
#include "formats/txt.h"
#include "harness.h"

namespace e2e {
namespace {

using lg::KEY_PAGE_UP;
using lgtest::readAll;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The model's pages as a TXT picture: what the copy must hold.
std::string pagesAsTxt(const lg::Lumagrid& model) {
    std::string text;
    const lg::PageStore& s = model.store;
    for (int32_t p = 0; p < s.pagecount; ++p) {
        if (p > 0) text += "\n";
        for (int32_t y = 0; y < s.yres; ++y) {
            for (int32_t x = 0; x < s.xres; ++x) text += char('0' + s.pages[p].dots[y * s.xres + x]);
            text += "\n";
        }
    }
    return text;
}

// A folder for XDG_STATE_HOME, and the recovery copies in it.
struct StateHome : lgtest::ScratchDir {
    std::string env() const { return "XDG_STATE_HOME=" + path.string(); }
    std::string folder() const { return file("lumagrid"); }
    // The copy of the editor with this process id, from its lock while it runs ("" when
    // there is neither).
    std::string copyOf(pid_t pid) const {
        const std::string tail = "-" + std::to_string(pid) + ".txt";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored)) {
            std::string path = entry.path().string();
            if (path.size() > 5 && path.compare(path.size() - 5, 5, ".lock") == 0) path.resize(path.size() - 5);
            if (path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0) return path;
        }
        return "";
    }
    std::vector<std::string> copies() const {
        std::vector<std::string> all;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored)) {
            if (entry.path().extension() == ".txt") all.push_back(entry.path().string());
        }
        std::sort(all.begin(), all.end());
        return all;
    }
};

// The copy of editor `pid` holds `expected` within the few seconds between writes; `path`
// is where it is.
testing::AssertionResult waitForCopy(const StateHome& state, pid_t pid, const std::string& expected, std::string& path,
                                     Millis timeout = Millis(10000)) {
    const auto deadline = Clock::now() + timeout;
    std::string last;
    for (;;) {
        path = state.copyOf(pid);
        if (!path.empty() && (last = readAll(path)) == expected) return testing::AssertionSuccess();
        if (Clock::now() > deadline) {
            return testing::AssertionFailure() << "the copy " << (path.empty() ? "(none)" : path) << " holds "
                                               << last.size() << " bytes, not the " << expected.size() << " of the pages";
        }
        std::this_thread::sleep_for(Millis(20));
    }
}

// The model restores the pages of a copy as the editor does.
void restoreInModel(lg::Lumagrid& model, const std::string& pages) {
    lg::ByteReader reader = lg::memoryByteReader(reinterpret_cast<const uint8_t*>(pages.data()), pages.size());
    lg::TxtRead read = lg::readTxtPicture(reader, model.settings.xres, model.settings.yres, model.settings.numcolors);
    ASSERT_EQ(read.result, lg::TxtResult::Ok);
    lg::placeTxtPages(model.store, read.dots, read.pagecount);
    lg::releaseTxtRead(read);
}

// Changes after the last copy, killed within the copy interval: the copy holds the pages of
// that last copy, whole; the next run offers it (on the console) and discards it when told.
TEST(Recovery, AKillWithinTheIntervalLeavesTheLastCopyWholeAndItIsOffered) {
    StateHome state;
    std::string copy, held;
    {
        Session s({}, {state.env()});
        ASSERT_TRUE(s.editor.waitForWindow());
        s.click(at(3), at(3));
        held = pagesAsTxt(s.model);
        ASSERT_TRUE(waitForCopy(state, s.editor.pid(), held, copy));
        const auto written = Clock::now();

        s.special(KEY_PAGE_UP);
        s.drag({{at(10), at(10)}, {at(11), at(10)}, {at(12), at(11)}});
        ASSERT_TRUE(s.waitForPicture());
        kill(s.editor.pid(), SIGKILL);
        const auto killed = Clock::now();
        ExitStatus status;
        ASSERT_TRUE(s.editor.waitForExit(status));
        EXPECT_FALSE(status.exited);
        // The copy was seen at most a few hundred milliseconds after it was taken: a kill
        // sooner than the interval after that comes before the next copy is due.
        if (killed - written < Millis(lg::RECOVERY_MS - 500)) {
            EXPECT_EQ(readAll(copy), held) << "killed " << std::chrono::duration_cast<Millis>(killed - written).count()
                                           << " ms after the copy";
        } else {
            const std::string now = readAll(copy);
            EXPECT_TRUE(now == held || now == pagesAsTxt(s.model)) << "a copy that is neither whole page set";
        }
        EXPECT_EQ(s.editor.err(), "");
    }

    Editor next({}, {state.env(), "LUMAGRID_DIALOGS=console"});
    next.writeStdin("d\n");
    ASSERT_TRUE(next.waitForWindow());
    EXPECT_TRUE(has(next.err(), ", 1 page, 128 x 32 dots, 4 levels (lumagrid 128 32 4 20 2)\n")) << next.err();
    EXPECT_TRUE(has(next.err(), "\nCopy 1 [r/k/d]: ")) << next.err();
    EXPECT_FALSE(std::filesystem::exists(copy));
}

// Two runs and a crash between them, then two runs opened with a file as a file manager
// does: every copy is offered again until the user decides; the crash's is restored at last,
// and the file opened goes after its pages.
TEST(Recovery, RunsThatOpenFilesKeepACrashedRunsCopyOnOffer) {
    StateHome state;
    std::string text(32 * 129, '0');
    for (int y = 0; y < 32; ++y) text[size_t(y) * 129 + 128] = '\n';
    text[5] = '3';
    const std::string file = state.write("one.txt", text);
    std::string first, crashed, crashedPages;
    {
        Session s({}, {state.env()});
        ASSERT_TRUE(s.editor.waitForWindow());
        s.click(at(1), at(1));
        ASSERT_TRUE(waitForCopy(state, s.editor.pid(), pagesAsTxt(s.model), first));
        EXPECT_TRUE(exitsWithZeroOnEsc(s));
    }
    {
        Session s({}, {state.env(), "LUMAGRID_DIALOGS=console"});
        s.editor.writeStdin("k\n");
        ASSERT_TRUE(s.editor.waitForWindow());
        s.special(KEY_PAGE_UP);
        s.click(at(20), at(20));
        crashedPages = pagesAsTxt(s.model);
        ASSERT_TRUE(waitForCopy(state, s.editor.pid(), crashedPages, crashed));
        kill(s.editor.pid(), SIGKILL);
    }
    for (int run = 0; run < 2; ++run) {  // kept for later each time
        Editor e({"--open", file}, {state.env(), "LUMAGRID_DIALOGS=console"});
        e.writeStdin("k\nk\nk\n");
        ASSERT_TRUE(e.waitForWindow());
        EXPECT_TRUE(has(e.err(), ", 2 pages, 128 x 32 dots")) << "the crash's copy is offered: " << e.err();
        e.key(XK_Escape);
        ExitStatus status;
        ASSERT_TRUE(e.waitForExit(status));
        EXPECT_EQ(readAll(crashed), crashedPages);
        EXPECT_EQ(state.copies().size(), size_t(3 + run));
    }

    // Newest first: the two runs that opened the file, then the crash, then the first run.
    Session s({"--open", file}, {state.env(), "LUMAGRID_DIALOGS=console"});
    s.editor.writeStdin("k\nd\nr\nd\n");
    ASSERT_TRUE(s.editor.waitForWindow());
    restoreInModel(s.model, crashedPages);
    ASSERT_EQ(lg::openFileAfterLastPage(s.model, file.c_str()), lg::ImportResult::Loaded);
    EXPECT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.waitForStatusLine());
    EXPECT_TRUE(has(s.statusLine(), "(page:3/3")) << s.statusLine();
    std::string own;
    EXPECT_TRUE(waitForCopy(state, s.editor.pid(), pagesAsTxt(s.model), own));
    EXPECT_FALSE(std::filesystem::exists(crashed));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(state.copies().size(), 2u);  // the one kept, and this run's
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

TEST(Recovery, EscKeepsTheLatestPagesAndTheNextRunRestoresThem) {
    StateHome state;
    std::string pages, copy;
    {
        Session s({}, {state.env()});
        ASSERT_TRUE(s.editor.waitForWindow());
        s.key('c');
        ASSERT_TRUE(waitForCopy(state, s.editor.pid(), pagesAsTxt(s.model), copy));
        // Another change and Esc at once: sooner than the next timed write could come.
        s.key('2');
        s.click(at(100), at(30));
        s.key(27);
        ExitStatus status;
        ASSERT_TRUE(s.editor.waitForExit(status));
        EXPECT_TRUE(status.exited && status.code == 0);
        pages = pagesAsTxt(s.model);
        EXPECT_EQ(readAll(copy), pages);
        EXPECT_EQ(s.editor.err(), "");
    }

    Session s({}, {state.env(), "LUMAGRID_DIALOGS=console"});
    s.editor.writeStdin("r\n");
    ASSERT_TRUE(s.editor.waitForWindow());
    restoreInModel(s.model, pages);
    EXPECT_TRUE(s.waitForPicture());
    std::string own;
    EXPECT_TRUE(waitForCopy(state, s.editor.pid(), pages, own));
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

TEST(Recovery, ClosingTheWindowKeepsTheLatestPages) {
    StateHome state;
    Session s({}, {state.env()});
    ASSERT_TRUE(s.editor.waitForWindow());
    s.key('c');
    std::string copy;
    ASSERT_TRUE(waitForCopy(state, s.editor.pid(), pagesAsTxt(s.model), copy));
    s.key('2');
    s.key('f');
    s.editor.closeWindow();
    ExitStatus status;
    ASSERT_TRUE(s.editor.waitForExit(status));
    EXPECT_EQ(readAll(copy), pagesAsTxt(s.model));
    EXPECT_EQ(state.copies(), std::vector<std::string>{copy});
}

TEST(Recovery, OffMeansNoCopy) {
    StateHome state;
    Session s({}, {state.env(), "LUMAGRID_RECOVERY=off"});
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(at(3), at(3));
    ASSERT_TRUE(s.waitForPicture());
    s.key(27);
    ExitStatus status;
    ASSERT_TRUE(s.editor.waitForExit(status));
    EXPECT_EQ(state.names(), std::vector<std::string>{});
}

// A copy of an editor that no longer runs, written as its copy would be.
std::string orphanCopy(const StateHome& state, const std::string& settings, int pid, const std::string& pages,
                       int64_t age) {
    std::filesystem::create_directories(state.folder());
    const std::string path = state.write("lumagrid/recovery-" + settings + "-20250101-000000-" + std::to_string(pid) + ".txt", pages);
    const timespec when = {time(nullptr) - time_t(age), 0};
    const timespec times[2] = {when, when};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

// The desktop's dialog: the copies listed newest first, each button acting on the chosen
// copy; the list closes with its last copy.
TEST(Recovery, TheDesktopDialogRestoresKeepsAndDiscards) {
    StateHome state;
    std::string page(32 * 129, '0');
    for (int y = 0; y < 32; ++y) page[size_t(y) * 129 + 128] = '\n';
    std::string mark = page;
    mark[0] = '3';
    const std::string newest = orphanCopy(state, "128x32x4-20-2", 901, mark + "\n" + page, 60);
    const std::string wide = orphanCopy(state, "64x16x4-20-2", 902, std::string(16 * 65, '\n'), 120);
    const std::string oldest = orphanCopy(state, "128x32x4-20-2", 903, page, 180);

    Session s({}, {state.env(), "LUMAGRID_DIALOGS=gtk", "NO_AT_BRIDGE=1"});
    XWindow dialog;
    ASSERT_TRUE(s.editor.waitForWindowNamed("Recover Pages", dialog));
    s.editor.setKeyTarget(dialog);
    // Keys sent before GTK has taken the dialog's focus are lost: give it time first, and
    // each answer time to take its row away.
    std::this_thread::sleep_for(Millis(700));
    for (unsigned long key : {XK_r, XK_k, XK_d}) {  // "_Restore", "_Keep for Later", "_Discard"
        s.editor.keyWith(XK_Alt_L, key);
        std::this_thread::sleep_for(Millis(500));
    }
    s.editor.setKeyTarget(0);
    ASSERT_TRUE(s.editor.waitForNoWindowNamed("Recover Pages"));
    ASSERT_TRUE(s.editor.waitForWindow());
    restoreInModel(s.model, mark + "\n" + page);
    EXPECT_TRUE(s.waitForPicture());
    std::string own;
    EXPECT_TRUE(waitForCopy(state, s.editor.pid(), pagesAsTxt(s.model), own));
    EXPECT_FALSE(std::filesystem::exists(newest));
    EXPECT_TRUE(std::filesystem::exists(wide));
    EXPECT_FALSE(std::filesystem::exists(oldest));
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

}  // namespace
}  // namespace e2e
