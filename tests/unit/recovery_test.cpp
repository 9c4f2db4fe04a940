#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/recovery.h"
#include "file_test_support.h"
#include "pages/page_store.h"
#include "pages/tools.h"

namespace {

using lg::RecoveryChoice;
using lgtest::App;
using lgtest::readAll;
using lgtest::ScratchDir;
using lgtest::settings;

constexpr int64_t NOW = 1735689600;  // the start time every run here is given
constexpr int64_t DAY = 24 * 60 * 60;

TEST(RecoveryFolder, TheStateFolderFromTheEnvironment) {
    struct Case {
        const char* toggle;
        const char* statehome;
        const char* home;
        std::string folder;
    };
    const Case cases[] = {
        {nullptr, "/st", "/hm", "/st/lumagrid"},
        {"on", "/st/", "/hm", "/st/lumagrid"},
        {nullptr, "/", "/hm", "/lumagrid"},
        {nullptr, nullptr, "/hm", "/hm/.local/state/lumagrid"},
        // XDG_STATE_HOME must be absolute to count.
        {nullptr, "", "/hm", "/hm/.local/state/lumagrid"},
        {nullptr, "state", "/hm", "/hm/.local/state/lumagrid"},
        {"off", "/st", "/hm", ""},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "home", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lg::recoveryFolder(c.toggle, c.statehome, c.home), c.folder)
            << (c.statehome ? c.statehome : "(no XDG_STATE_HOME)") << " " << (c.home ? c.home : "(no HOME)");
    }
}

// One editor: a core instance with fake dialogs and its recovery copy in `folder`.
struct Editor {
    App app;
    lgtest::FakeDialogs dialogs;
    int64_t clock = 0;  // elapsed ms of its timer
    explicit Editor(const lg::Settings& s = settings(4, 2)) : app(s) { dialogs.attach(app); }
    std::string start(const std::string& folder) { return lg::startRecovery(app, folder, NOW); }
    std::string copy() const { return app.app.recovery.path; }
    void paint(int x, int y, int32_t colour) {
        app->editor.cursorx = x;
        app->editor.cursory = y;
        lg::paintDot(app->store, app->editor, colour);
    }
    // A timer tick RECOVERY_MS after the last, and the copy it starts on disk.
    void tick() {
        clock += lg::RECOVERY_MS;
        lg::recoveryTick(app, clock);
        lg::settleRecovery(app);
    }
};

void setWritten(const std::string& path, int64_t when) {
    const timespec times[2] = {{time_t(when), 0}, {time_t(when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string nameOf(const std::string& path) { return std::filesystem::path(path).filename(); }

// Written when pages changed and not more often than every RECOVERY_MS; at the end at once.
TEST(RecoveryCopy, HoldsEveryPageAfterAChangeAtMostEveryTwoSeconds) {
    ScratchDir dir;
    const std::string folder = dir.file("state/lumagrid");
    Editor r;
    EXPECT_EQ(r.start(folder), "");
    const std::string copy = r.copy();
    EXPECT_EQ(nameOf(copy).rfind("recovery-4x2x4-20-2-", 0), 0u) << copy;
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{nameOf(copy) + ".lock"});
    r.tick();  // nothing changed: nothing written
    EXPECT_FALSE(std::filesystem::exists(copy));

    r.paint(1, 0, 3);
    lg::advancePage(r.app->store);
    r.paint(3, 1, 2);
    lg::recoveryTick(r.app, 1000);
    lg::settleRecovery(r.app);
    EXPECT_EQ(readAll(copy), "0300\n0000\n\n0000\n0002\n");

    r.paint(0, 0, 1);
    lg::recoveryTick(r.app, 1000 + lg::RECOVERY_MS - 1);
    lg::settleRecovery(r.app);
    EXPECT_EQ(readAll(copy), "0300\n0000\n\n0000\n0002\n");
    lg::recoveryTick(r.app, 1000 + lg::RECOVERY_MS);
    lg::settleRecovery(r.app);
    EXPECT_EQ(readAll(copy), "0300\n0000\n\n1000\n0002\n");

    // The end writes at once and gives up the lock; the copy stays for a later run.
    r.paint(1, 0, 1);
    lg::endRecovery(r.app);
    EXPECT_EQ(readAll(copy), "0300\n0000\n\n1100\n0002\n");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{nameOf(copy)});
}

// While a load builds pages in steps it holds them: no copy of half-loaded pages is taken.
TEST(RecoveryCopy, NoCopyIsTakenWhileALoadHoldsThePages) {
    ScratchDir dir;
    Editor r;
    ASSERT_EQ(r.start(dir.file("lumagrid")), "");
    r.app->recovery.hold = true;
    r.paint(0, 0, 3);
    r.tick();
    lg::endRecovery(r.app);
    EXPECT_TRUE(namesIn(dir.file("lumagrid")).empty());
}

// Each editor writes a copy of its own, even two with the same settings started in the same
// second; a copy is offered only once its editor no longer runs.
TEST(RecoveryCopy, TwoEditorsAtOnceEachKeepTheirOwnCopy) {
    ScratchDir dir;
    const std::string folder = dir.file("lumagrid");
    Editor a, b;
    ASSERT_EQ(a.start(folder), "");
    ASSERT_EQ(b.start(folder), "");
    const std::string copyA = a.copy(), copyB = b.copy();
    EXPECT_NE(copyA, copyB);
    a.paint(0, 0, 1);
    b.paint(1, 0, 2);
    a.tick();
    b.tick();
    EXPECT_EQ(readAll(copyA), "1000\n0000\n");
    EXPECT_EQ(readAll(copyB), "0200\n0000\n");

    Editor c;
    ASSERT_EQ(c.start(folder), "");
    EXPECT_EQ(lg::offerRecoveryCopies(c.app), 0);
    EXPECT_TRUE(c.dialogs.recoveryOffers.empty());
    lg::endRecovery(c.app);

    lg::endRecovery(a.app);
    Editor d;
    ASSERT_EQ(d.start(folder), "");
    EXPECT_EQ(lg::offerRecoveryCopies(d.app), 0);
    ASSERT_EQ(d.dialogs.recoveryOffers.size(), 1u);
    EXPECT_NE(d.dialogs.recoveryOffers[0].first.find(", 1 page, 4 x 2 dots, 4 levels (lumagrid 4 2 4 20 2)"),
              std::string::npos)
        << d.dialogs.recoveryOffers[0].first;
    lg::endRecovery(d.app);
    EXPECT_EQ(readAll(copyA), "1000\n0000\n");
    EXPECT_EQ(readAll(copyB), "0200\n0000\n");
}

// A run that dies keeps its copy until a later run restores or discards it; keeping it for
// later, any number of times, loses nothing.
TEST(RecoveryCopy, ACrashedRunsCopyStaysUntilRestoredOrDiscarded) {
    ScratchDir dir;
    const std::string folder = dir.file("lumagrid");
    Editor crashed;
    ASSERT_EQ(crashed.start(folder), "");
    crashed.paint(0, 0, 3);
    lg::advancePage(crashed.app->store);
    crashed.paint(3, 1, 1);
    crashed.tick();
    const std::string crashedCopy = crashed.copy();
    lg::releaseRecovery(crashed.app);  // as a SIGKILL leaves it: lock file and copy in place
    setWritten(crashedCopy, NOW - 100);
    const std::string pages = "3000\n0000\n\n0000\n0001\n";

    std::string later;
    for (int run = 0; run < 2; ++run) {  // runs that keep everything for later
        Editor r;
        ASSERT_EQ(r.start(folder), "");
        EXPECT_EQ(lg::offerRecoveryCopies(r.app), 0);
        EXPECT_EQ(r.dialogs.recoveryOffers.size(), size_t(run + 1));
        EXPECT_EQ(r.app->store.pagecount, 1);
        r.paint(2, 0, 2);
        later = r.copy();
        lg::endRecovery(r.app);
        setWritten(later, NOW - 50 + run);
        EXPECT_EQ(readAll(crashedCopy), pages);
    }

    // Newest first: the last run's copy is discarded, the crashed run's restored, the other
    // kept; a restored copy goes once this run's own copy holds its pages.
    Editor r;
    ASSERT_EQ(r.start(folder), "");
    r.dialogs.recoveryChoices = {RecoveryChoice::Discard, RecoveryChoice::Keep, RecoveryChoice::Restore};
    EXPECT_EQ(lg::offerRecoveryCopies(r.app), 1);
    ASSERT_EQ(r.dialogs.recoveryOffers.size(), 3u);
    EXPECT_NE(r.dialogs.recoveryOffers[2].first.find(", 2 pages, "), std::string::npos);
    EXPECT_EQ(r.app->store.pagecount, 2);
    EXPECT_EQ(r.app->store.currentpage, 0);
    EXPECT_EQ(r.app.page(0), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.app.page(1), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(readAll(r.copy()), pages);
    EXPECT_FALSE(std::filesystem::exists(crashedCopy));
    EXPECT_FALSE(std::filesystem::exists(later));
    EXPECT_EQ(namesIn(folder).size(), 3u);  // the copy kept, this run's copy and its lock
    lg::endRecovery(r.app);
}

// Offers say when, how many pages and which settings; a copy of another size or number of
// levels names the command line that restores it, and a restore here keeps it. A copy that
// does not read is kept and its box names the line.
TEST(RecoveryCopy, OffersNameTheSettingsAndOnlyMatchingCopiesRestore) {
    ScratchDir dir;
    const std::string folder = dir.file("lumagrid");
    std::filesystem::create_directories(folder);
    const std::string wide = dir.write("lumagrid/recovery-8x2x4-10-1-20250101-000000-7.txt", "00000000\n33333333\n");
    const std::string old = dir.write("lumagrid/recovery-4x2x4.txt", "1111\n2222\n");
    const std::string broken = dir.write("lumagrid/recovery-4x2x4-20-2-20250101-000000-8.txt", "0000\n00x0\n");
    setWritten(wide, NOW - 30);
    setWritten(old, NOW - 20);
    setWritten(broken, NOW - 10);
    dir.write("lumagrid/notes.txt", "not a copy");

    Editor r;
    ASSERT_EQ(r.start(folder), "");
    r.dialogs.recoveryChoices = {RecoveryChoice::Restore, RecoveryChoice::Restore, RecoveryChoice::Restore};
    EXPECT_EQ(lg::offerRecoveryCopies(r.app), 1);
    const auto& offers = r.dialogs.recoveryOffers;
    ASSERT_EQ(offers.size(), 3u);
    for (const auto& offer : offers) EXPECT_EQ(offer.first.rfind("written 20", 0), 0u) << offer.first;
    EXPECT_NE(offers[0].first.find(", 1 page, 4 x 2 dots, 4 levels (lumagrid 4 2 4 20 2)"), std::string::npos);
    EXPECT_TRUE(offers[0].second);
    EXPECT_NE(offers[1].first.find(", 1 page, 4 x 2 dots, 4 levels (lumagrid 4 2 4)"), std::string::npos);
    EXPECT_TRUE(offers[1].second);
    const std::string other = ", 1 page, 8 x 2 dots, 4 levels (lumagrid 8 2 4 10 1); start lumagrid 8 2 4 10 1 to restore it";
    EXPECT_NE(offers[2].first.find(other), std::string::npos) << offers[2].first;
    EXPECT_FALSE(offers[2].second);

    EXPECT_EQ(r.app.page(0), (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_EQ(r.dialogs.errors, (std::vector<std::pair<std::string, std::string>>{
                                    {"LoadPic", broken + " is not a TXT picture of this display: line 2, column 3 holds "
                                                         "'x', which is no level of this display (0 to 3)"}}));
    EXPECT_TRUE(std::filesystem::exists(broken));
    EXPECT_TRUE(std::filesystem::exists(wide));
    lg::endRecovery(r.app);
}

// At start, copies of no running editor last written more than RECOVERY_KEEP_DAYS ago go,
// with the locks and temporary files dead editors left; younger ones are offered.
TEST(RecoveryCopy, CopiesOlderThanTheKeptDaysGoAtStart) {
    ScratchDir dir;
    const std::string folder = dir.file("lumagrid");
    std::filesystem::create_directories(folder);
    const std::string stale = dir.write("lumagrid/recovery-4x2x4-20-2-20240101-000000-5.txt", "0000\n0000\n");
    dir.write("lumagrid/recovery-4x2x4-20-2-20240101-000000-5.txt.lock", "");
    const std::string young = dir.write("lumagrid/recovery-4x2x4-20-2-20241230-000000-6.txt", "1111\n1111\n");
    dir.write("lumagrid/recovery-4x2x4-20-2-20241230-000000-6.txt.Ab12Cd", "11");
    dir.write("lumagrid/recovery-4x2x4-20-2-20241229-000000-9.txt.lock", "");
    setWritten(stale, NOW - lg::RECOVERY_KEEP_DAYS * DAY - 60);
    setWritten(young, NOW - (lg::RECOVERY_KEEP_DAYS - 1) * DAY);

    Editor r;
    ASSERT_EQ(r.start(folder), "");
    EXPECT_EQ(lg::offerRecoveryCopies(r.app), 0);
    EXPECT_EQ(r.dialogs.recoveryOffers.size(), 1u);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{nameOf(young), nameOf(r.copy()) + ".lock"}));
    lg::endRecovery(r.app);
}

TEST(RecoveryCopy, FailuresAreSaidOnceAndNeverStopTheEditor) {
    ScratchDir dir;
    lgtest::writeAll(dir.file("state"), "a file where the folder would go");
    Editor r;
    const std::string said = r.start(dir.file("state/lumagrid"));
    EXPECT_EQ(said.rfind("No recovery copy is kept: cannot create " + dir.file("state/lumagrid") + " (", 0), 0u)
        << said;
    r.paint(0, 0, 3);
    EXPECT_FALSE(lg::recoveryTick(r.app, 1000));
    lg::endRecovery(r.app);

    // The folder goes away while the editor runs: said once, written again once it is back.
    ScratchDir other;
    Editor s;
    ASSERT_EQ(s.start(other.file("lumagrid")), "");
    std::filesystem::remove_all(other.file("lumagrid"));
    s.paint(0, 0, 3);
    EXPECT_FALSE(lg::recoveryTick(s.app, 1000));
    lg::settleRecovery(s.app);
    EXPECT_TRUE(lg::recoveryTick(s.app, 1000));
    lg::reportRecoveryFailure(s.app);
    ASSERT_EQ(s.dialogs.errors.size(), 1u);
    EXPECT_EQ(s.dialogs.errors[0].first, "Recovery");
    EXPECT_NE(s.dialogs.errors[0].second.find(s.copy() + " cannot be written"), std::string::npos);
    s.paint(1, 0, 3);
    lg::recoveryTick(s.app, 1000 + lg::RECOVERY_MS);
    lg::settleRecovery(s.app);
    EXPECT_FALSE(lg::recoveryTick(s.app, 1000 + lg::RECOVERY_MS));
    std::filesystem::create_directories(other.file("lumagrid"));
    lg::recoveryTick(s.app, 1000 + 2 * lg::RECOVERY_MS);
    lg::settleRecovery(s.app);
    EXPECT_FALSE(lg::recoveryTick(s.app, 1000 + 2 * lg::RECOVERY_MS));
    EXPECT_EQ(readAll(s.copy()), "3300\n0000\n");
    EXPECT_FALSE(s.app->recovery.failing);
}

}  // namespace
