/*
 * Unit tests checking that the pen, fill, clear and cursor tools change the current page's dots as
 * expected and record an undo step only when the test requires one. Each test builds a TestApp of
 * a given width and height and sets editor fields such as cursor, drawcolor and drawlock. It then
 * calls a tool on the app's store and editor and compares the page's dots or its undo depth.
 */
#include <gtest/gtest.h>

#include "pages/tools.h"
#include "pages/undo.h"
#include "test_app.h"

namespace {

using lgtest::TestApp;

// A page with nothing recorded gives 0, so undopos is one less than the number of recorded steps.
int undoDepth(TestApp& t) { return t->store.pages[t->store.currentpage].history.undopos + 1; }

TEST(Tools, PenAndFillRecordOnlyWhenTheyChangeSomething) {
    TestApp t(lgtest::settings(4, 2));
    // A fresh page is all 0, so painting index 0 at the cursor changes no dot.
    lg::paintDot(t.app.store, t.app.editor, 0);  // dot already 0
    t->editor.drawcolor = 0;
    lg::floodFill(t.app.store, t.app.editor);  // region already drawcolor
    EXPECT_EQ(undoDepth(t), 0);
    lg::paintDot(t.app.store, t.app.editor, 2);
    EXPECT_EQ(undoDepth(t), 1);
}

TEST(Tools, ClearAlwaysRecords) {
    TestApp t(lgtest::settings(4, 2));
    t->editor.drawcolor = 0;
    lg::clearPage(t.app.store, t.app.editor);
    EXPECT_EQ(undoDepth(t), 1);
    t->editor.drawcolor = 2;
    lg::clearPage(t.app.store, t.app.editor);
    EXPECT_EQ(t.current(), std::vector<uint8_t>(8, 2));
}

TEST(Tools, FillFollowsOnlyStraightStepsInsideTheGrid) {
    TestApp t(lgtest::settings(4, 3));
    // Checkerboard: no two dots of one colour touch edge to edge.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) t.dot(x, y) = uint8_t((x + y) & 1);
    t->editor.cursorx = 1;
    t->editor.cursory = 1;
    t->editor.drawcolor = 3;
    // The dot at (1,1) is 0 because (1+1)&1 is 0, and its four straight neighbours are all 1, so
    // only this dot becomes 3.
    lg::floodFill(t.app.store, t.app.editor);
    int changed = 0;
    for (uint8_t d : t.current()) changed += d == 3;
    EXPECT_EQ(changed, 1);

    // A column of 1 along the right border must not leak into the next row's left border.
    TestApp u(lgtest::settings(3, 3));
    for (int y = 0; y < 3; ++y) u.dot(2, y) = 1, u.dot(0, y) = 1;
    u.dot(1, 0) = 2, u.dot(1, 1) = 2, u.dot(1, 2) = 2;
    u->editor.cursorx = 2;
    u->editor.cursory = 0;
    u->editor.drawcolor = 3;
    lg::floodFill(u.app.store, u.app.editor);
    // Dots are stored row by row at index y*3+x. The fill starts at index 2 and reaches 5 and 8
    // straight down, while index 3 follows index 2 in memory but sits at the far left of the next
    // row.
    EXPECT_EQ(u.current(), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST(Tools, FillOfALargePageIsOneUndoStep) {
    TestApp t(lgtest::settings(512, 256));
    t->editor.drawcolor = 2;
    lg::floodFill(t.app.store, t.app.editor);
    // The page holds 512*256 = 131072 dots, all 0 at start, so the fill reaches every one.
    EXPECT_EQ(t.current(), std::vector<uint8_t>(512 * 256, 2));
    lg::undo(t.app.store);
    EXPECT_EQ(t.current(), std::vector<uint8_t>(512 * 256, 0));
}

TEST(Tools, CursorStepsStopAtTheBorderAndPaintUnderDrawLock) {
    TestApp t(lgtest::settings(3, 2));
    t->editor.cursorx = 2;
    t->editor.cursory = 0;
    lg::stepCursor(t.app.store, t.app.editor, lg::CursorStep::Right);
    lg::stepCursor(t.app.store, t.app.editor, lg::CursorStep::Up);
    EXPECT_EQ(t.current(), std::vector<uint8_t>(6, 0));  // no lock, no paint
    t->editor.drawlock = true;
    lg::stepCursor(t.app.store, t.app.editor, lg::CursorStep::Right);  // stays, paints the border dot
    EXPECT_EQ(t->editor.cursorx, 2);
    // With drawlock set, the step paints the default drawcolor, which is 3, even though the cursor
    // cannot move.
    EXPECT_EQ(t.dot(2, 0), 3);
    lg::stepCursor(t.app.store, t.app.editor, lg::CursorStep::Down);
    lg::stepCursor(t.app.store, t.app.editor, lg::CursorStep::Left);
    // Down moves to (2,1), index 5, and Left moves to (1,1), index 4; each step paints 3.
    EXPECT_EQ(t.current(), (std::vector<uint8_t>{0, 0, 3, 0, 3, 3}));
}

}  // namespace
