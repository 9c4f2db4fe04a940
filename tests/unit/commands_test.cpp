#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "commands/key_map.h"
#include "commands/pace.h"
#include "pages/page_store.h"
#include "pages/undo.h"
#include "test_app.h"

namespace {

using lgtest::TestApp;

// A window that takes every size request at once, as the toolkit's reshape would.
struct FakeWindow {
    lg::Lumagrid* app = nullptr;
    int quitStatus = -1;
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
}
// Every dialog is cancelled.
void attachCancellingDialogs(TestApp& t) {
    t->dialogs.askOpenPath = [](void*, const lg::FileFilter*, int, char*, lg::FitMode*, lg::Timing*) { return false; };
    t->dialogs.askSavePath = [](void*, lg::FileFilter, const char*, bool, char*) { return false; };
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

// Window coordinate of the middle of dot column or row `dot` at the start size.
int at(int dot) { return 4 * dot + 2; }

int undoDepth(TestApp& t) { return t->store.pages[t->store.currentpage].history.undopos + 1; }

void stroke(TestApp& t, int row, int from, int to, int button = lg::MOUSE_LEFT_BUTTON) {
    lg::mouseHandler(t.app, button, lg::MOUSE_DOWN, at(from), at(row));
    for (int x = from + 1; x <= to; ++x) lg::motionHandler(t.app, at(x), at(row));
    lg::mouseHandler(t.app, button, 1, at(to), at(row));
}

// Press, drag and release are one undo step: one undo after a stroke of 40 dots brings back
// the page before the press, and the states recorded before the stroke all stay (31 of them
// here: a full ring keeps 31 to go back to, as one slot holds the page shown).
TEST(Commands, AMouseStrokeIsOneUndoStep) {
    TestApp t(lgtest::settings(64, 4));
    std::vector<std::vector<uint8_t>> states{t.current()};
    for (int x = 0; x < 30; ++x) {  // 30 steps of their own, by key
        t->editor.cursorx = x;
        lg::keyboardHandler(t.app, x % 2 ? 'w' : 'e');
        states.push_back(t.current());
    }
    stroke(t, 2, 0, 39);
    EXPECT_EQ(undoDepth(t), 31);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(t.dot(x, 2), 3);
    for (int i = 30; i >= 0; --i) {
        lg::keyboardHandler(t.app, 'z');
        EXPECT_EQ(t.current(), states[size_t(i)]) << "after " << 31 - i << " undos";
    }
    lg::keyboardHandler(t.app, 'z');
    EXPECT_EQ(t.current(), states[0]);
    lg::keyboardHandler(t.app, 'y');
    EXPECT_EQ(t.current(), states[1]);
}

TEST(Commands, StrokeStepsBeginAtTheirFirstChangeAndEndWithOtherSteps) {
    TestApp t(lgtest::settings(64, 4));
    t.dot(5, 1) = 3;
    const auto before = t.current();
    stroke(t, 1, 5, 9);  // the press on a dot of drawcolor paints nothing, the drag does
    EXPECT_EQ(undoDepth(t), 1);
    stroke(t, 1, 5, 9);  // a stroke that changes nothing records nothing
    EXPECT_EQ(undoDepth(t), 1);
    lg::keyboardHandler(t.app, 'z');
    EXPECT_EQ(t.current(), before);

    // Another button pressed and released meanwhile keeps the stroke going.
    lg::keyboardHandler(t.app, '2');
    lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, lg::MOUSE_DOWN, at(0), at(0));
    lg::mouseHandler(t.app, 3, lg::MOUSE_DOWN, at(1), at(0));
    lg::mouseHandler(t.app, 3, 1, at(1), at(0));
    lg::motionHandler(t.app, at(2), at(0));
    EXPECT_EQ(undoDepth(t), 1);
    // Undo during the stroke: what it paints next is a step of its own.
    lg::keyboardHandler(t.app, 'z');
    const auto undone = t.current();
    lg::motionHandler(t.app, at(3), at(0));
    lg::motionHandler(t.app, at(4), at(0));
    EXPECT_EQ(undoDepth(t), 1);
    // On to another page during the stroke: that page records its own step.
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);
    lg::motionHandler(t.app, at(5), at(0));
    lg::motionHandler(t.app, at(6), at(0));
    lg::mouseHandler(t.app, lg::MOUSE_LEFT_BUTTON, 1, at(6), at(0));
    EXPECT_EQ(undoDepth(t), 1);
    lg::keyboardHandler(t.app, 'z');
    EXPECT_EQ(t.current(), std::vector<uint8_t>(t->store.pagesize, 0));
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    lg::keyboardHandler(t.app, 'z');
    EXPECT_EQ(t.current(), undone);

    // Without a press (a drag whose press went elsewhere) every dot is a step.
    TestApp u(lgtest::settings(64, 4));
    lg::motionHandler(u.app, at(0), at(0));
    lg::motionHandler(u.app, at(1), at(0));
    EXPECT_EQ(undoDepth(u), 2);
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

// T asks for text; with its dialog cancelled it too does nothing.
TEST(Commands, UnboundUpperCaseLettersAndUnlistedKeysDoNothing) {
    TestApp t;
    FakeWindow w;
    attachWindow(t, w);
    lg::keyboardHandler(t.app, 'q');
    const auto before = t.current();
    for (char key : std::string("CFGIJKMNQTWXYZ")) lg::keyboardHandler(t.app, static_cast<unsigned char>(key));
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
            // Control codes are named as their keys: 'Ctrl+C' is 3.
            const std::string key = e.code < 32 ? std::string("Ctrl+") + char('A' + e.code - 1) : std::string(1, char(e.code));
            const std::string quoted = "'" + key + "'";
            EXPECT_EQ(label.substr(label.size() - quoted.size()), quoted) << label;
        }
    }
    EXPECT_EQ(separators, 15);
    // The GIF save comes last, behind a separator, after the 59 entries of old.
    EXPECT_STREQ(lg::MENU_ENTRIES[58].label, "Draw Lock for Cursor Keys 'SPACE'");
    EXPECT_EQ(lg::MENU_ENTRIES[59].action, lg::MenuAction::None);
    EXPECT_STREQ(lg::MENU_ENTRIES[60].label, "Save GIF Animation (1 pixel per dot) '.'");
    // The drawing tools' entries follow, in three groups behind separators, then the live output.
    const char* const tools[] = {
        "--------", "Pen Tool 'P'", "Line Tool 'L'", "Rectangle Tool 'R'", "Box Tool (filled) 'B'",
        "Ellipse Tool 'E'", "Disc Tool (filled) 'D'", "Select Tool 'S'", "--------", "Copy 'Ctrl+C'",
        "Cut 'Ctrl+X'", "Paste 'Ctrl+V'", "Flip Left-Right 'H'", "Flip Top-Bottom 'V'",
        "Paste into Active Pages 'A'", "--------", "Onion Skin 'O'", "Undelete Page 'U'",
        // ... the text after them, and the live output last.
        "--------", "Text 'T'", "--------", "Live Output On/Off 'F7'",
    };
    ASSERT_EQ(std::size(tools), size_t(lg::MENU_ENTRY_COUNT - 61));
    for (size_t i = 0; i < std::size(tools); ++i) EXPECT_STREQ(lg::MENU_ENTRIES[61 + i].label, tools[i]);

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
    t->dialogs.askSavePath = [](void* user, lg::FileFilter filter, const char* ext, bool, char*) {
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

// Left alone the editor wakes for a frame every FRAME_MS and never steps a page.
TEST(Pace, IdleFramesAtASteadyPace) {
    TestApp t(lgtest::settings(4, 2));
    int64_t now = 5000;
    for (int i = 0; i < 10; ++i) {
        const int32_t wait = lg::paceTick(t.app, now);
        EXPECT_TRUE(wait >= 1 && wait <= lg::FRAME_MS) << wait;
        now += wait;
    }
    EXPECT_EQ(now, 5000 + 10 * lg::FRAME_MS);
    EXPECT_EQ(lg::paceTick(t.app, now + 3), lg::FRAME_MS - 3);  // a late timer keeps the beat
    EXPECT_EQ(t->store.currentpage, 0);
}

// Playback keeps one beat of PLAYBACK_MS however late the timer fires: over ten seconds of
// timers up to 20 ms late there are 400 steps, one per beat, never two at once.
TEST(Pace, PlaybackStepsKeepTheirBeatWhenTimersAreLate) {
    TestApp t(lgtest::settings(4, 2));
    for (int i = 0; i < 3; ++i) lg::advancePage(t.app.store);  // pages 0..3, all active
    t->editor.playback = true;
    std::mt19937 rng(7);
    int64_t now = 1000;
    int steps = 0;
    int32_t page = t->store.currentpage;
    int64_t wakeup = now + lg::paceTick(t.app, now);
    while (wakeup <= 11000) {
        now = wakeup + int64_t(rng() % 21);
        const int32_t wait = lg::paceTick(t.app, now);
        ASSERT_GE(wait, 1);
        if (t->store.currentpage != page) {
            ASSERT_EQ(t->store.currentpage, (page + 1) % 4);
            page = t->store.currentpage;
            ++steps;
        }
        wakeup = now + wait;
    }
    EXPECT_NEAR(steps, 400, 1);

    // A stall (a dialog) does not bring a burst of steps: one, then the beat starts afresh.
    const int32_t before = t->store.currentpage;
    EXPECT_EQ(lg::paceTick(t.app, now + 2000), lg::PLAYBACK_MS);
    EXPECT_EQ(t->store.currentpage, (before + 1) % 4);
    // Off: no more steps, frames again.
    t->editor.playback = false;
    EXPECT_LE(lg::paceTick(t.app, now + 2030), lg::FRAME_MS);
    lg::paceTick(t.app, now + 2090);
    EXPECT_EQ(t->store.currentpage, (before + 1) % 4);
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
        const int specials[] = {1, 2, 3, 4, 5, 6, 100, 101, 102, 103, 104, 105, 106, 107, 0, 7, 108, 111, 112, 113};
        for (int step = 0; step < 20000; ++step) {
            switch (pick(9)) {
                case 0: case 1: case 2: lg::keyboardHandler(t.app, static_cast<unsigned char>(pick(256))); break;
                case 3: lg::specialKeyHandler(t.app, specials[pick(std::size(specials))]); break;
                case 4: lg::menuHandler(t.app, pick(140)); break;
                case 5: lg::mouseHandler(t.app, pick(3), pick(2), pick(80) - 20, pick(40) - 10, pick(2)); break;
                case 8: lg::specialUpHandler(t.app, 112 + pick(2)); break;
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
            const lg::FloatingSelection& f = t->drawing.floating;
            if (f.active) {  // at least one of its dots on the page
                ASSERT_TRUE(f.x > -f.sprite.width && f.x < 9 && f.y > -f.sprite.height && f.y < 5) << "step " << step;
            }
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
