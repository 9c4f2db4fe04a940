#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/import.h"
#include "commands/recovery.h"
#include "file_test_support.h"
#include "pages/page_store.h"
#include "pages/tools.h"

namespace {

using lgtest::App;
using lgtest::readAll;
using lgtest::ScratchDir;
using lgtest::settings;

TEST(RecoveryPath, StateFolderFromTheEnvironmentOneFilePerDisplaySetting) {
    struct Case {
        lg::Settings settings;
        const char* toggle;
        const char* statehome;
        const char* home;
        std::string path;
    };
    const std::string longFolder = "/" + std::string(1000, 's');
    const Case cases[] = {
        {settings(128, 32), nullptr, "/st", "/hm", "/st/lumagrid/recovery-128x32x4.txt"},
        {settings(64, 16, 79), "on", "/st/", "/hm", "/st/lumagrid/recovery-64x16x79.txt"},
        {settings(128, 32), nullptr, nullptr, "/hm", "/hm/.local/state/lumagrid/recovery-128x32x4.txt"},
        // XDG_STATE_HOME must be absolute to count.
        {settings(128, 32), nullptr, "", "/hm", "/hm/.local/state/lumagrid/recovery-128x32x4.txt"},
        {settings(128, 32), nullptr, "state", "/hm", "/hm/.local/state/lumagrid/recovery-128x32x4.txt"},
        {settings(128, 32), "off", "/st", "/hm", ""},
        {settings(128, 32), nullptr, nullptr, nullptr, ""},
        {settings(128, 32), nullptr, nullptr, "home", ""},
        {settings(128, 32, 80), nullptr, "/st", "/hm", ""},  // a TXT picture cannot hold the levels
        {settings(128, 32), nullptr, longFolder.c_str(), "/hm", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lg::recoveryPath(c.settings, c.toggle, c.statehome, c.home), c.path)
            << (c.statehome ? c.statehome : "(no XDG_STATE_HOME)") << " " << (c.home ? c.home : "(no HOME)");
    }
}

struct Recovery {
    App app{settings(4, 2)};
    ScratchDir dir;
    std::string path = dir.file("state/lumagrid/recovery-4x2x4.txt");
    std::string start() { return lg::startRecovery(app, path); }
    void paint(int x, int y, int32_t colour) {
        app->editor.cursorx = x;
        app->editor.cursory = y;
        lg::paintDot(app->store, app->editor, colour);
    }
};

// Written when pages changed and not more often than every RECOVERY_MS; at Esc at once.
TEST(RecoveryCopy, HoldsEveryPageAfterAChangeAtMostEveryTwoSeconds) {
    Recovery r;
    EXPECT_EQ(r.start(), "");
    EXPECT_TRUE(std::filesystem::is_directory(r.dir.file("state/lumagrid")));
    EXPECT_FALSE(lg::recoveryTick(r.app, 1000));  // nothing changed: nothing written
    EXPECT_FALSE(std::filesystem::exists(r.path));

    r.paint(1, 0, 3);
    lg::advancePage(r.app->store);
    r.paint(3, 1, 2);
    lg::recoveryTick(r.app, 1000);
    EXPECT_EQ(readAll(r.path), "0300\n0000\n\n0000\n0002\n");

    r.paint(0, 0, 1);
    lg::recoveryTick(r.app, 1000 + lg::RECOVERY_MS - 1);
    EXPECT_EQ(readAll(r.path), "0300\n0000\n\n0000\n0002\n");
    lg::recoveryTick(r.app, 1000 + lg::RECOVERY_MS);
    EXPECT_EQ(readAll(r.path), "0300\n0000\n\n1000\n0002\n");

    r.paint(1, 0, 1);
    lg::writeRecoveryNow(r.app);
    EXPECT_EQ(readAll(r.path), "0300\n0000\n\n1100\n0002\n");
    std::filesystem::remove(r.path);
    lg::writeRecoveryNow(r.app);  // nothing changed since
    lg::recoveryTick(r.app, 100000);
    EXPECT_FALSE(std::filesystem::exists(r.path));
    EXPECT_EQ(r.dir.names(), std::vector<std::string>{"state"});
}

// The copy of an earlier run is announced, left alone until this run changes something, then
// set aside; h loads either back.
TEST(RecoveryCopy, AnEarlierRunsCopyIsAnnouncedAndSetAsideNotOverwritten) {
    Recovery r;
    std::filesystem::create_directories(r.dir.file("state/lumagrid"));
    lgtest::writeAll(r.path, "0123\n3210\n\n3333\n0000\n");
    EXPECT_EQ(r.start(), "\nlumagrid: the pages of an earlier run are in " + r.path + " (h loads them)\n");
    lg::recoveryTick(r.app, 5000);
    lg::writeRecoveryNow(r.app);
    EXPECT_EQ(readAll(r.path), "0123\n3210\n\n3333\n0000\n");

    lgtest::FakeDialogs dialogs;
    dialogs.attach(r.app);
    dialogs.openPath = r.path;
    ASSERT_EQ(lg::importTxtPicture(r.app), lg::ImportResult::Loaded);
    EXPECT_EQ(r.app.page(1), (std::vector<uint8_t>{3, 3, 3, 3, 0, 0, 0, 0}));
    lg::recoveryTick(r.app, 5000);
    EXPECT_EQ(readAll(r.path), "0123\n3210\n\n3333\n0000\n");
    EXPECT_EQ(readAll(r.dir.file("state/lumagrid/recovery-4x2x4-previous.txt")), "0123\n3210\n\n3333\n0000\n");

    r.paint(0, 0, 3);
    lg::recoveryTick(r.app, 5000 + lg::RECOVERY_MS);
    EXPECT_EQ(readAll(r.path), "3123\n3210\n\n3333\n0000\n");
    EXPECT_EQ(readAll(r.dir.file("state/lumagrid/recovery-4x2x4-previous.txt")), "0123\n3210\n\n3333\n0000\n");
}

TEST(RecoveryCopy, FailuresAreSaidOnceAndNeverStopTheEditor) {
    Recovery r;
    lgtest::writeAll(r.dir.file("state"), "a file where the folder would go");
    const std::string said = r.start();
    EXPECT_EQ(said.rfind("\nlumagrid: no recovery copy is kept: cannot create " + r.dir.file("state/lumagrid") + " (", 0), 0u)
        << said;
    r.paint(0, 0, 3);
    EXPECT_FALSE(lg::recoveryTick(r.app, 1000));
    lg::writeRecoveryNow(r.app);

    // The folder goes away while the editor runs: said once, written again once it is back.
    Recovery s;
    ASSERT_EQ(s.start(), "");
    std::filesystem::remove_all(s.dir.file("state/lumagrid"));
    s.paint(0, 0, 3);
    EXPECT_TRUE(lg::recoveryTick(s.app, 1000));
    s.paint(1, 0, 3);
    EXPECT_FALSE(lg::recoveryTick(s.app, 1000 + lg::RECOVERY_MS));
    std::filesystem::create_directories(s.dir.file("state/lumagrid"));
    EXPECT_FALSE(lg::recoveryTick(s.app, 1000 + 2 * lg::RECOVERY_MS));
    EXPECT_EQ(readAll(s.path), "3300\n0000\n");
}

}  // namespace
