// The drawing tools as the user drives them: keys, mouse and menu through the key map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/key_map.h"
#include "core/palette.h"
#include "display/preview.h"
#include "display/texel_image.h"
#include "display/title.h"
#include "pages/page_store.h"
#include "pages/selection.h"
#include "test_app.h"

namespace {

using lgtest::TestApp;
using Page = std::vector<uint8_t>;

int at(int dot) { return 4 * dot + 2; }  // window coordinate of a dot's middle at the start size

// The page from rows of digits.
Page page(const std::vector<std::string>& rows) {
    Page p;
    for (const std::string& row : rows)
        for (char c : row) p.push_back(uint8_t(c - '0'));
    return p;
}

int undoDepth(TestApp& t, int index = -1) {
    return t->store.pages[index < 0 ? t->store.currentpage : index].history.undopos + 1;
}

void press(TestApp& t, int x, int y, int button = lg::MOUSE_LEFT_BUTTON, int modifiers = 0) {
    lg::mouseHandler(t.app, button, lg::MOUSE_DOWN, at(x), at(y), modifiers);
}
void release(TestApp& t, int x, int y, int button = lg::MOUSE_LEFT_BUTTON) {
    lg::mouseHandler(t.app, button, 1, at(x), at(y));
}
void drag(TestApp& t, int x0, int y0, int x1, int y1, int modifiers = 0) {
    press(t, x0, y0, lg::MOUSE_LEFT_BUTTON, modifiers);
    lg::motionHandler(t.app, at(x1), at(y1));
    release(t, x1, y1);
}
void keys(TestApp& t, const std::string& text) {
    for (char c : text) lg::keyboardHandler(t.app, static_cast<unsigned char>(c));
}

// The page as the preview shows it now.
Page shown(TestApp& t) {
    lgtest::buildTexels(t.app);
    const bool over = t->drawing.floating.active || t->drawing.drag.active;
    const uint8_t* dots = over ? t->image.shown : lg::currentDots(t->store);
    return Page(dots, dots + t->store.pagesize);
}

struct QuitWatch {
    int status = -1;
};
void watchQuit(TestApp& t, QuitWatch& q) {
    t->window.user = &q;
    t->window.quit = [](void* u, int status) { static_cast<QuitWatch*>(u)->status = status; };
}

TEST(Drawing, AShapeIsShownDuringTheDragAndDrawnAtTheReleaseAsOneUndoStep) {
    TestApp t(lgtest::settings(6, 4));
    keys(t, "R2");
    press(t, 1, 0);
    lg::motionHandler(t.app, at(4), at(2));
    const Page rectangle = page({"011110", "010010", "011110", "000000"});
    EXPECT_EQ(shown(t), rectangle);
    EXPECT_EQ(t.current(), Page(24, 0));  // the page changes only at the release
    release(t, 4, 2);
    EXPECT_EQ(t.current(), rectangle);
    EXPECT_EQ(undoDepth(t), 1);

    // The same shape again changes nothing and records nothing; a box and a disc do.
    drag(t, 1, 0, 4, 2);
    EXPECT_EQ(undoDepth(t), 1);
    keys(t, "D4");
    drag(t, 0, 0, 2, 2);
    EXPECT_EQ(t.current(), page({"031110", "333010", "031110", "000000"}));
    keys(t, "z");
    EXPECT_EQ(t.current(), rectangle);

    // A click is the one dot; a line from a drag.
    keys(t, "L");
    drag(t, 5, 3, 5, 3);
    drag(t, 0, 3, 3, 3);
    EXPECT_EQ(t.current(), page({"011110", "010010", "011110", "333303"}));
}

TEST(Drawing, EscCancelsADragAndTheRestOfThatPressDoesNothing) {
    TestApp t(lgtest::settings(6, 4));
    QuitWatch q;
    watchQuit(t, q);
    keys(t, "B");
    press(t, 0, 0);
    lg::motionHandler(t.app, at(3), at(3));
    keys(t, "\x1b");
    lg::motionHandler(t.app, at(5), at(3));
    release(t, 5, 3);
    EXPECT_EQ(t.current(), Page(24, 0));
    EXPECT_EQ(shown(t), Page(24, 0));
    EXPECT_EQ(q.status, -1);
    keys(t, "P");  // the pen after a cancelled drag paints again
    drag(t, 0, 0, 1, 0);
    EXPECT_EQ(t.dot(1, 0), 3);
}

TEST(Drawing, ShiftSnapsFromTheMomentItIsHeldAndJoinsPenClicksWithALine) {
    TestApp t(lgtest::settings(8, 6));
    keys(t, "R");
    press(t, 0, 0);
    lg::motionHandler(t.app, at(3), at(1));
    EXPECT_EQ(lg::dragEnds(t->drawing, t->editor), (lg::ShapeEnds{0, 0, 3, 1}));
    lg::specialKeyHandler(t.app, lg::KEY_SHIFT_L);  // in the middle of the drag
    EXPECT_EQ(lg::dragEnds(t->drawing, t->editor), (lg::ShapeEnds{0, 0, 3, 3}));
    lg::specialUpHandler(t.app, lg::KEY_SHIFT_L);
    lg::specialKeyHandler(t.app, lg::KEY_SHIFT_R);
    release(t, 3, 1);
    EXPECT_EQ(t.current(), page({"33330000", "30030000", "30030000", "33330000", "00000000", "00000000"}));

    // A Shift key the toolkit does not report at a press (its release went elsewhere) is no
    // longer held; nor is Caps Lock alone, which the toolkit also calls Shift.
    TestApp u(lgtest::settings(8, 6));
    keys(u, "E");
    lg::specialKeyHandler(u.app, lg::KEY_SHIFT_L);
    drag(u, 0, 0, 4, 2, 0);
    EXPECT_FALSE(u->drawing.shift);
    drag(u, 0, 0, 4, 2, lg::MOD_SHIFT);
    EXPECT_EQ(undoDepth(u), 1);  // not a circle: the same ellipse again

    // The pen: Shift and a click draw a line from the last dot it painted, one undo step.
    TestApp p(lgtest::settings(8, 6));
    drag(p, 0, 0, 1, 0);
    lg::specialKeyHandler(p.app, lg::KEY_SHIFT_L);
    press(p, 7, 3, lg::MOUSE_LEFT_BUTTON, lg::MOD_SHIFT);
    release(p, 7, 3);
    EXPECT_EQ(p.current(), page({"33000000", "00330000", "00003300", "00000033", "00000000", "00000000"}));
    keys(p, "z");
    EXPECT_EQ(p.current(), page({"33000000", "00000000", "00000000", "00000000", "00000000", "00000000"}));
}

TEST(Drawing, TheMiddleButtonPicksTheShownColour) {
    TestApp t(lgtest::settings(6, 4));
    t.dot(2, 1) = 1;
    press(t, 2, 1, lg::MOUSE_MIDDLE_BUTTON);
    EXPECT_EQ(t->editor.drawcolor, 1);
    lg::motionHandler(t.app, at(4), at(1));  // dragged with the middle button: still picking
    release(t, 4, 1, lg::MOUSE_MIDDLE_BUTTON);
    EXPECT_EQ(t->editor.drawcolor, 0);
    EXPECT_EQ(t.current(), page({"000000", "001000", "000000", "000000"}));

    const uint8_t sprite[] = {2};
    lg::floatSprite(t->drawing, t->store, sprite, nullptr, 1, 1, 2, 1);
    press(t, 2, 1, lg::MOUSE_MIDDLE_BUTTON);
    EXPECT_EQ(t->editor.drawcolor, 2);
}

TEST(Drawing, CopyOnOnePageAndPasteOnAnotherAsAFloatingSelection) {
    TestApp t(lgtest::settings(6, 4));
    std::memcpy(lg::currentDots(t->store), page({"000000", "012000", "034000", "000000"}).data(), 24);
    keys(t, "S");
    drag(t, 1, 1, 2, 2);
    EXPECT_EQ(t->drawing.selection, (lg::DotRect{1, 1, 2, 2}));
    keys(t, "\x03");                                 // Ctrl+C
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);  // the clipboard outlives the page change
    keys(t, "\x16");                                 // Ctrl+V, where it was copied from
    EXPECT_EQ(t.current(), Page(24, 0));
    EXPECT_EQ(shown(t), page({"000000", "012000", "034000", "000000"}));

    // Arrows move it by a dot, a drag inside it carries it, H and V mirror it.
    lg::specialKeyHandler(t.app, lg::KEY_RIGHT);
    lg::specialKeyHandler(t.app, lg::KEY_UP);
    EXPECT_EQ(shown(t), page({"001200", "003400", "000000", "000000"}));
    drag(t, 3, 0, 4, 2);
    keys(t, "H");
    EXPECT_EQ(shown(t), page({"000000", "000000", "000210", "000430"}));
    keys(t, "V");
    EXPECT_EQ(shown(t), page({"000000", "000000", "000430", "000210"}));
    EXPECT_EQ(t.current(), Page(24, 0));

    // Enter puts it down as one undo step.
    keys(t, "\r");
    EXPECT_FALSE(t->drawing.floating.active);
    EXPECT_EQ(t.current(), page({"000000", "000000", "000430", "000210"}));
    EXPECT_EQ(undoDepth(t), 1);
    keys(t, "z");
    EXPECT_EQ(t.current(), Page(24, 0));
}

TEST(Drawing, CutAndDeleteClearTheSelectionAndEscDropsWithoutQuitting) {
    TestApp t(lgtest::settings(4, 2));
    QuitWatch q;
    watchQuit(t, q);
    t.fillCurrent(2);
    keys(t, "S");
    drag(t, 2, 1, 1, 0);
    keys(t, "\x18");  // Ctrl+X: copied, and one undo step of colour 0
    EXPECT_EQ(t.current(), page({"2002", "2002"}));
    EXPECT_EQ(undoDepth(t), 1);
    keys(t, "\x7f");  // Delete on dots of 0 already: nothing recorded
    EXPECT_EQ(undoDepth(t), 1);
    keys(t, "\x16");
    EXPECT_EQ(shown(t), page({"2222", "2222"}));
    keys(t, "\x1b");  // drops the floating selection (and the marked one)
    EXPECT_FALSE(t->drawing.floating.active);
    EXPECT_EQ(t->drawing.selection.width, 0);
    EXPECT_EQ(t.current(), page({"2002", "2002"}));
    EXPECT_EQ(q.status, -1);
    keys(t, "\x01");  // Ctrl+A marks the page; Esc drops that too
    EXPECT_EQ(t->drawing.selection, (lg::DotRect{0, 0, 4, 2}));
    keys(t, "\x1b");
    EXPECT_EQ(q.status, -1);
    keys(t, "\x1b");  // nothing left to drop: Esc ends the program
    EXPECT_EQ(q.status, 0);
}

TEST(Drawing, StencilColouredDotsOfAFloatingSelectionAreTransparentInStencilMode) {
    TestApp t(lgtest::settings(3, 1));  // stencil colour 1
    t.fillCurrent(3);
    const uint8_t sprite[] = {1, 2, 0};
    const uint8_t opaque[] = {1, 1, 0};  // the last dot transparent whatever its colour
    ASSERT_TRUE(lg::floatSprite(t->drawing, t->store, sprite, opaque, 3, 1, 0, 0));
    EXPECT_EQ(shown(t), page({"123"}));
    keys(t, "x");  // stencil mode leaves the floating selection floating
    ASSERT_TRUE(t->drawing.floating.active);
    EXPECT_EQ(shown(t), page({"323"}));
    keys(t, "\r");
    EXPECT_EQ(t.current(), page({"323"}));
}

TEST(Drawing, AnyOtherCommandPutsTheFloatingSelectionOntoItsPageFirst) {
    const struct {
        const char* what;
        void (*run)(lg::Lumagrid&);
    } commands[] = {
        {"page up", [](lg::Lumagrid& a) { lg::specialKeyHandler(a, lg::KEY_PAGE_UP); }},
        {"tool change", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 'L'); }},
        {"playback", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 'm'); }},
        {"save (cancelled)", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 's'); }},
        {"load (cancelled)", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 'l'); }},
        {"menu entry", [](lg::Lumagrid& a) { lg::menuHandler(a, 123); }},  // "Pen Tool 'P'"
        {"click outside it", [](lg::Lumagrid& a) {
             a.editor.drawcolor = 0;  // the pen's own dot changes nothing
             lg::mouseHandler(a, lg::MOUSE_LEFT_BUTTON, lg::MOUSE_DOWN, at(0), at(1));
         }},
    };
    for (const auto& c : commands) {
        TestApp t(lgtest::settings(4, 2));
        const uint8_t sprite[] = {2, 2};
        lg::floatSprite(t->drawing, t->store, sprite, nullptr, 2, 1, 2, 0);
        c.run(t.app);
        EXPECT_FALSE(t->drawing.floating.active) << c.what;
        EXPECT_EQ(t.page(0), page({"0022", "0000"})) << c.what;
    }
    // ... and what acts on it or only on the view leaves it floating.
    TestApp t(lgtest::settings(4, 2));
    const uint8_t sprite[] = {2};
    lg::floatSprite(t->drawing, t->store, sprite, nullptr, 1, 1, 0, 0);
    keys(t, "+-vnx1 HVO\x03");
    lg::specialKeyHandler(t.app, lg::KEY_HOME);
    EXPECT_TRUE(t->drawing.floating.active);
    EXPECT_EQ(t.current(), Page(8, 0));
}

TEST(Drawing, PasteIntoActivePagesIsOneStepOnEachPageItChanges) {
    TestApp t(lgtest::settings(3, 1));
    for (int i = 0; i < 3; ++i) lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);  // pages 1..4
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    lg::specialKeyHandler(t.app, lg::KEY_HOME);  // active 2..4
    t->store.pages[3].dots[1] = 2;                // page 4 already shows it
    const uint8_t sprite[] = {2};
    lg::floatSprite(t->drawing, t->store, sprite, nullptr, 1, 1, 1, 0);
    keys(t, "A");
    EXPECT_FALSE(t->drawing.floating.active);
    const int depths[] = {0, 1, 1, 0};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(t.page(p), page({p == 0 ? "000" : "020"})) << "page " << p;
        EXPECT_EQ(undoDepth(t, p), depths[p]) << "page " << p;
    }
    // An empty range (first after last) leaves it floating.
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    lg::specialKeyHandler(t.app, lg::KEY_END);  // active 2..1
    lg::floatSprite(t->drawing, t->store, sprite, nullptr, 1, 1, 0, 0);
    keys(t, "A");
    EXPECT_TRUE(t->drawing.floating.active);
}

TEST(Drawing, FlipsMirrorTheMarkedDotsOrTheWholePage) {
    TestApp t(lgtest::settings(4, 2));
    std::memcpy(lg::currentDots(t->store), page({"1200", "3000"}).data(), 8);
    keys(t, "H");
    EXPECT_EQ(t.current(), page({"0021", "0003"}));
    keys(t, "V");
    EXPECT_EQ(t.current(), page({"0003", "0021"}));
    EXPECT_EQ(undoDepth(t), 2);
    keys(t, "S");
    drag(t, 2, 0, 3, 1);
    keys(t, "H");
    EXPECT_EQ(t.current(), page({"0030", "0012"}));
    t->drawing.selection = lg::DotRect{0, 0, 2, 2};  // all 0: a flip that changes nothing
    keys(t, "V");
    EXPECT_EQ(undoDepth(t), 3);
}

TEST(Drawing, UndeleteBringsBackDeletedPagesWithTheirHistoriesInReverseOrder) {
    TestApp t(lgtest::settings(2, 1));
    for (int p = 0; p < 4; ++p) {  // page p painted p, by an undo step of its own
        if (p > 0) lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);
        t->editor.cursorx = 0;
        lg::keyboardHandler(t.app, "qwer"[p]);
    }
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    keys(t, "tt");  // deletes page 1, then the former page 2
    ASSERT_EQ(t->store.pagecount, 2);
    EXPECT_EQ(t.page(1)[0], 3);
    keys(t, "U");
    EXPECT_EQ(t->store.pagecount, 3);
    EXPECT_EQ(t->store.currentpage, 1);
    EXPECT_EQ(t.current()[0], 2);
    keys(t, "U");
    EXPECT_EQ(t->store.currentpage, 1);
    EXPECT_EQ(t.current()[0], 1);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(t.page(p)[0], p) << "page " << p;
    EXPECT_EQ(t->store.lastactive, 3);
    keys(t, "z");  // its history came back with it
    EXPECT_EQ(t.current()[0], 0);
    keys(t, "U");  // nothing left to bring back
    EXPECT_EQ(t->store.pagecount, 4);
}

TEST(Drawing, DeletedPagesAreKeptWithinTheirMemoryBound) {
    // 64 x 64 dots: a page with its history is 33 * 4096 bytes, so 496 fit in the bound.
    TestApp t(lgtest::settings(64, 64));
    const int kept = int(lg::DELETED_PAGE_BYTES / (33 * 4096));
    for (int i = 0; i < kept + 10; ++i) {
        lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);
        lg::currentDots(t->store)[0] = uint8_t(i % 4);
        lg::keyboardHandler(t.app, 't');
    }
    EXPECT_EQ(t->store.deletedcount, kept);
    int back = 0;
    while (lg::undeletePage(t->store)) ++back;
    EXPECT_EQ(back, kept);
    EXPECT_EQ(t->store.pagecount, kept + 1);
}

TEST(Drawing, OnionSkinShowsTheNeighbouringPagesOnDarkDotsInTintsOfTheirOwn) {
    TestApp t(lgtest::settings(3, 1));
    t->editor.drawingscheme = 3;  // solid blocks: texel 0 of a dot is its colour
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_UP);
    std::memcpy(t->store.pages[0].dots, page({"330"}).data(), 3);
    std::memcpy(t->store.pages[1].dots, page({"020"}).data(), 3);
    std::memcpy(t->store.pages[2].dots, page({"303"}).data(), 3);
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    auto texel = [&](int x) { return t->image.texels[4 * x]; };
    lgtest::buildTexels(t.app);
    const uint32_t plain[] = {texel(0), texel(1), texel(2)};
    keys(t, "O");
    lgtest::buildTexels(t.app);
    const uint32_t lit = lg::levelLuminance(t->palette, 3);
    EXPECT_EQ(texel(0), lg::ghostColor(0, true, lit));   // before wins where both show
    EXPECT_EQ(texel(1), plain[1]);                       // a lit dot of the page hides them
    EXPECT_EQ(texel(2), lg::ghostColor(0, false, lit));  // after, fainter
    EXPECT_GT(lg::ghostColor(0, true, lit), lg::ghostColor(0, false, lit));

    // No tint is a colour of its scheme's levels, and the two differ, at any brightness.
    for (int scheme = 0; scheme < 4; ++scheme) {
        for (uint32_t l = 0; l <= 255; ++l) {
            for (uint32_t i = 0; i < t->palette.numcolors; ++i) {
                ASSERT_NE(lg::ghostColor(scheme, true, l), t->palette.schemes[scheme][i]);
                ASSERT_NE(lg::ghostColor(scheme, false, l), t->palette.schemes[scheme][i]);
            }
        }
        const uint32_t before = lg::ghostColor(scheme, true, 255), after = lg::ghostColor(scheme, false, 255);
        EXPECT_EQ(before & after, 0u) << "scheme " << scheme << ": the two tints share a channel";
    }

    // The first page has no page before (the last page's dot 2 does not show there).
    lg::specialKeyHandler(t.app, lg::KEY_PAGE_DOWN);
    lgtest::buildTexels(t.app);
    EXPECT_EQ(texel(2), plain[0]);
}

TEST(Drawing, TitleNamesTheToolAndTheSelectionSize) {
    TestApp t(lgtest::settings(16, 8));
    char title[256];
    const std::string base = "=Lumagrid=   (page:1/1 (active:1/1)   x:9 y:5 c:1   drawcolor:4";
    auto status = [&] {
        lg::formatWindowTitle(t->store, t->editor, t->drawing, 1000, title);
        return std::string(title);
    };
    EXPECT_EQ(status(), base + ")");
    keys(t, "B");
    EXPECT_EQ(status(), base + "   tool:box)");
    keys(t, "S");
    press(t, 2, 1);
    lg::motionHandler(t.app, at(13), at(5));
    EXPECT_EQ(status(), "=Lumagrid=   (page:1/1 (active:1/1)   x:14 y:6 c:1   drawcolor:4   tool:select   selection:12x5)");
    release(t, 13, 5);
    keys(t, "\x03\x16P");  // pasted, then put down by the tool change
    EXPECT_EQ(t->drawing.selection.width, 0);
    lg::passiveMotionHandler(t.app, at(8), at(4));
    EXPECT_EQ(status(), base + ")");
}

TEST(Drawing, ThePreviewIsRebuiltOnlyWhenWhatItShowsChanges) {
    TestApp t(lgtest::settings(6, 4));
    auto build = [&] { return lg::buildPreview(t->image, t->palette, t->editor, t->store, t->drawing); };
    EXPECT_TRUE(build());
    EXPECT_FALSE(build());
    lg::passiveMotionHandler(t.app, at(3), at(3));  // the cursor is drawn apart from the image
    keys(t, "2");
    EXPECT_FALSE(build());
    const struct {
        const char* what;
        void (*run)(lg::Lumagrid&);
    } changes[] = {
        {"a dot", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 'q'); lg::keyboardHandler(a, 'w'); }},
        {"the page", [](lg::Lumagrid& a) { lg::specialKeyHandler(a, lg::KEY_PAGE_UP); }},
        {"a scheme", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 'n'); }},
        {"stencil mode", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 'x'); }},
        {"onion skin", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 'O'); }},
        {"a shape's start", [](lg::Lumagrid& a) {
             lg::keyboardHandler(a, 'D');
             lg::mouseHandler(a, lg::MOUSE_LEFT_BUTTON, lg::MOUSE_DOWN, at(1), at(1));
         }},
        {"its end", [](lg::Lumagrid& a) { lg::motionHandler(a, at(4), at(3)); }},
        {"its colour", [](lg::Lumagrid& a) { lg::keyboardHandler(a, '3'); }},
        {"Shift", [](lg::Lumagrid& a) { lg::specialKeyHandler(a, lg::KEY_SHIFT_L); }},
        {"a paste", [](lg::Lumagrid& a) {
             lg::mouseHandler(a, lg::MOUSE_LEFT_BUTTON, 1, at(4), at(3));
             lg::keyboardHandler(a, 'S');
             lg::keyboardHandler(a, 1);
             lg::keyboardHandler(a, 3);
             lg::keyboardHandler(a, 22);
         }},
        {"a move", [](lg::Lumagrid& a) { lg::specialKeyHandler(a, lg::KEY_LEFT); }},
        {"a flip", [](lg::Lumagrid& a) { lg::keyboardHandler(a, 'V'); }},
        {"an export's texels", [](lg::Lumagrid& a) { lg::buildTexelImage(a.image, a.palette, a.editor, a.image.shown); }},
    };
    for (const auto& c : changes) {
        c.run(t.app);
        EXPECT_TRUE(build()) << c.what;
        EXPECT_FALSE(build()) << c.what;
    }
}

}  // namespace
