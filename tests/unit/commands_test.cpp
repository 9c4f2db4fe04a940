#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "commands/key_map.h"
#include "pages/undo.h"
#include "test_app.h"

namespace {

using lgtest::TestApp;

// A window that takes every size request at once, as the toolkit's reshape would.
struct FakeWindow {
    lg::Lumagrid* app = nullptr;
    int quitStatus = -1;
    int sleptMs = 0;
};
void attachWindow(TestApp& t, FakeWindow& w) {
    w.app = &t.app;
    t->window.user = &w;
    t->window.getSize = [](void* u, int* width, int* height) {
        auto* w = static_cast<FakeWindow*>(u);
        *width = w->app->editor.windowwidth;
        *height = w->app->editor.windowheight;
    };
    t->window.requestSize = [](void* u, int width, int height) {
        lg::reshapeHandler(*static_cast<FakeWindow*>(u)->app, width, height);
    };
    t->window.quit = [](void* u, int status) { static_cast<FakeWindow*>(u)->quitStatus = status; };
    t->window.sleepMs = [](void* u, int ms) { static_cast<FakeWindow*>(u)->sleptMs += ms; };
}
// Every dialog is cancelled.
void attachCancellingDialogs(TestApp& t) {
    t->dialogs.askOpenPath = [](void*, const lg::FileFilter*, int, char*) { return false; };
    t->dialogs.askSavePath = [](void*, lg::FileFilter, const char*, char*) { return false; };
    t->dialogs.showError = [](void*, const char*, const char*) {};
}

TEST(Commands, WindowPositionsMapToDotsAndClampToTheGrid) {
    TestApp t;  // 128 x 32 in a 513 x 129 window
    const int cases[][4] = {
        {512, 128, 127, 31}, {4, 4, 0, 0}, {5, 5, 1, 1}, {-40, -3, 0, 0}, {9000, 9000, 127, 31},
    };
    for (auto [x, y, dx, dy] : cases) {
        lg::passiveMotionHandler(t.app, x, y);
        EXPECT_EQ(t->editor.cursorx, dx) << x;
        EXPECT_EQ(t->editor.cursory, dy) << y;
    }
}

TEST(Commands, MousePaintsOnLeftPressAndDragOnly) {
    TestApp t(lgtest::settings(4, 4));  // window 17 x 17
    lg::mouseHandler(t.app, 0, 1, 0, 0);  // left release: moves only
    lg::mouseHandler(t.app, 2, 0, 5, 0);  // middle press: moves only
    EXPECT_EQ(t.current(), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(t->editor.cursorx, 1);
    lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, lg::MOUSE_DOWN, 0, 0);
    lg::motionHandler(t.app, 16, -100);  // dragged off the window: the border dot
    EXPECT_EQ(t.dot(0, 0), 3);
    EXPECT_EQ(t.dot(3, 0), 3);
}

TEST(Commands, ReshapeKeepsAtLeastTwoPixelsAndZoomDoublesOrHalves) {
    TestApp t;
    FakeWindow w;
    attachWindow(t, w);
    int width = 0, height = 1;
    lg::reshapeHandler(t.app, width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(t->editor.windowheight, 2);
    width = 513, height = 129;
    lg::reshapeHandler(t.app, width, height);
    lg::keyboardHandler(t.app, '+');
    EXPECT_EQ(t->editor.windowwidth, 1026);
    EXPECT_EQ(t->editor.windowheight, 258);
    lg::menuHandler(t.app, 4);  // "Zoom Window '-'"
    EXPECT_EQ(t->editor.windowwidth, 513);
    EXPECT_EQ(t->editor.windowheight, 129);
}

TEST(Commands, CyclesTogglesAndEscape) {
    TestApp t;
    FakeWindow w;
    attachWindow(t, w);
    std::vector<int> schemes;
    for (int i = 0; i < 4; ++i) {
        lg::keyboardHandler(t.app, 'v');
        schemes.push_back(t->editor.drawingscheme);
    }
    EXPECT_EQ(schemes, (std::vector<int>{2, 3, 0, 1}));
    lg::keyboardHandler(t.app, 'n');
    EXPECT_EQ(t->editor.colorscheme, 1);
    for (unsigned char key : {'x', 'm', ' '}) lg::keyboardHandler(t.app, key);
    EXPECT_TRUE(t->editor.stencilmode && t->editor.playback && t->editor.drawlock);
    EXPECT_EQ(w.quitStatus, -1);
    lg::keyboardHandler(t.app, 27);
    EXPECT_EQ(w.quitStatus, 0);
}

TEST(Commands, UpperCaseLettersAndUnlistedKeysDoNothing) {
    TestApp t;
    FakeWindow w;
    attachWindow(t, w);
    lg::keyboardHandler(t.app, 'q');
    const auto before = t.current();
    for (int key = 'A'; key <= 'Z'; ++key) lg::keyboardHandler(t.app, static_cast<unsigned char>(key));
    for (int key : {0, 5, 99, 108, 200}) lg::specialKeyHandler(t.app, key);
    EXPECT_EQ(t.current(), before);
    EXPECT_EQ(t->store.pages[0].history.undopos, -1);  // 'q' on a dot of 0 recorded nothing
    EXPECT_EQ(t->editor.drawingscheme, 1);
    EXPECT_EQ(t->editor.drawcolor, 3);
    EXPECT_EQ(w.quitStatus, -1);
}

TEST(Commands, ColourAndPenKeysBeyondTheLevelsAreIgnored) {
    TestApp t(lgtest::settings(4, 2, 12));
    lg::keyboardHandler(t.app, '0');
    EXPECT_EQ(t->editor.drawcolor, 9);
    lg::specialKeyHandler(t.app, lg::KEY_F2);
    EXPECT_EQ(t->editor.drawcolor, 11);
    lg::specialKeyHandler(t.app, lg::KEY_F3);  // index 12 of 12 levels
    EXPECT_EQ(t->editor.drawcolor, 11);

    TestApp u(lgtest::settings(4, 2, 3));
    lg::keyboardHandler(u.app, '4');
    lg::keyboardHandler(u.app, 'r');
    EXPECT_EQ(u->editor.drawcolor, 2);
    EXPECT_EQ(u.current(), std::vector<uint8_t>(8, 0));
    lg::keyboardHandler(u.app, 'e');
    EXPECT_EQ(u.dot(2, 1), 2);
}

TEST(Commands, MenuHasEveryEntryOnceAndRunsTheKeyOfItsLabel) {
    std::set<int> ids;
    int separators = 0;
    for (const lg::MenuEntry& e : lg::MENU_ENTRIES) {
        EXPECT_TRUE(ids.insert(e.id).second) << "duplicate id " << e.id;
        const std::string label = e.label;
        if (e.action == lg::MenuAction::None) {
            EXPECT_EQ(label, "--------");
            ++separators;
        } else if (e.action == lg::MenuAction::Key && e.code != ' ') {
            const std::string quoted = std::string("'") + char(e.code) + "'";
            EXPECT_EQ(label.substr(label.size() - 3), quoted) << label;
        }
    }
    EXPECT_EQ(separators, 10);
    // The GIF save comes last, behind a separator, after the 59 entries of old.
    EXPECT_STREQ(lg::MENU_ENTRIES[58].label, "Draw Lock for Cursor Keys 'SPACE'");
    EXPECT_EQ(lg::MENU_ENTRIES[59].action, lg::MenuAction::None);
    EXPECT_STREQ(lg::MENU_ENTRIES[60].label, "Save GIF Animation (1 pixel per dot) '.'");

    TestApp t(lgtest::settings(4, 2));
    lg::menuHandler(t.app, 28);  // "Next DMD Page 'PAGE UP'" on the last page appends
    EXPECT_EQ(t->store.pagecount, 2);
    EXPECT_EQ(t->store.lastactive, 1);
    lg::menuHandler(t.app, 41);  // HOME
    EXPECT_EQ(t->store.firstactive, 1);
    lg::menuHandler(t.app, 111);  // "Select Color 11 'F1'": index 10 is beyond 4 levels
    EXPECT_EQ(t->editor.drawcolor, 3);
    lg::menuHandler(t.app, 7);  // "Select Color 01 '1'"
    EXPECT_EQ(t->editor.drawcolor, 0);
    lg::menuHandler(t.app, 15);  // space
    EXPECT_TRUE(t->editor.drawlock);
    std::string asked;  // the GIF entry runs the '.' save, whose dialog asks for a GIF
    t->dialogs.user = &asked;
    t->dialogs.askSavePath = [](void* user, lg::FileFilter filter, const char* ext, char*) {
        *static_cast<std::string*>(user) = std::string(filter.pattern) + " " + ext;
        return false;
    };
    lg::menuHandler(t.app, 122);
    EXPECT_EQ(asked, "*.gif gif");
    const auto before = t.current();
    for (int id : {35, 36, 37, 46, 0, 99, 123}) lg::menuHandler(t.app, id);
    EXPECT_EQ(t.current(), before);
    EXPECT_EQ(t->store.pagecount, 2);
}

// A long random session through every handler; after each step the page store, the
// histories and the cursor must still hold their invariants.
TEST(Commands, RandomSessionKeepsEveryInvariant) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        TestApp t(lgtest::settings(9, 5, 3 + seed, 20, seed));
        FakeWindow w;
        attachWindow(t, w);
        attachCancellingDialogs(t);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
        const int specials[] = {1, 2, 3, 4, 5, 6, 100, 101, 102, 103, 104, 105, 106, 107, 0, 7, 108};
        for (int step = 0; step < 20000; ++step) {
            switch (pick(8)) {
                case 0: case 1: case 2: lg::keyboardHandler(t.app, static_cast<unsigned char>(pick(256))); break;
                case 3: lg::specialKeyHandler(t.app, specials[pick(std::size(specials))]); break;
                case 4: lg::menuHandler(t.app, pick(130)); break;
                case 5: lg::mouseHandler(t.app, pick(3), pick(2), pick(80) - 20, pick(40) - 10); break;
                case 6: lg::motionHandler(t.app, pick(80) - 20, pick(40) - 10); break;
                case 7: {
                    int width = pick(90), height = pick(40);
                    lg::reshapeHandler(t.app, width, height);
                    break;
                }
            }
            lg::playbackStep(t.app.store);
            const lg::PageStore& s = t->store;
            ASSERT_GE(s.pagecount, 1);
            ASSERT_TRUE(0 <= s.currentpage && s.currentpage < s.pagecount) << "step " << step;
            ASSERT_TRUE(0 <= s.firstactive && s.firstactive < s.pagecount) << "step " << step;
            ASSERT_TRUE(0 <= s.lastactive && s.lastactive < s.pagecount) << "step " << step;
            ASSERT_TRUE(0 <= t->editor.cursorx && t->editor.cursorx < 9);
            ASSERT_TRUE(0 <= t->editor.cursory && t->editor.cursory < 5);
            ASSERT_LT(uint32_t(t->editor.drawcolor), t->settings.numcolors);
            for (int p = 0; p < s.pagecount; ++p) {
                const lg::UndoHistory& h = s.pages[p].history;
                ASSERT_TRUE(-1 <= h.undopos && h.undopos <= h.undotop && h.undotop <= 31) << "page " << p;
                for (size_t i = 0; i < s.pagesize; ++i) ASSERT_LT(s.pages[p].dots[i], t->settings.numcolors);
            }
            if (s.pagecount > 40) lg::keyboardHandler(t.app, 't');  // keep the store small
        }
    }
}

}  // namespace
