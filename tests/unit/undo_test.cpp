#include <gtest/gtest.h>

#include "pages/tools.h"
#include "pages/undo.h"
#include "test_app.h"

namespace {

using lgtest::TestApp;

void paintAt(TestApp& t, int x, int y, int index) {
    t->editor.cursorx = x;
    t->editor.cursory = y;
    lg::paintDot(t.app.store, t.app.editor, index);
}

TEST(Undo, NothingRecordedMeansNothingChanges) {
    TestApp t(lgtest::settings(4, 2));
    t.dot(1, 1) = 2;  // not recorded
    lg::undo(t.app.store);
    lg::redo(t.app.store);
    EXPECT_EQ(t.dot(1, 1), 2);
}

// The converter's store keeps no history: painting and appending work as ever and count as
// changes, undo and redo leave the page alone, and no page holds an undo ring.
TEST(Undo, StoreWithoutHistoryRecordsNothing) {
    lg::Lumagrid app;
    ASSERT_EQ(lg::createLumagrid(app, lgtest::settings(4, 2), false), lg::StartupResult::Ok);
    lg::advancePage(app.store);
    const uint64_t before = app.store.changes;
    app.editor.cursorx = 1;
    app.editor.cursory = 0;
    lg::paintDot(app.store, app.editor, 3);
    EXPECT_GT(app.store.changes, before);
    lg::undo(app.store);
    lg::redo(app.store);
    EXPECT_EQ(lg::currentDots(app.store)[1], 3);
    for (int32_t i = 0; i < app.store.pagecount; ++i) EXPECT_EQ(app.store.pages[i].history.ring, nullptr);
    lg::destroyLumagrid(app);
}

TEST(Undo, StepsBackAndForwardOneStateAtATime) {
    TestApp t(lgtest::settings(4, 2));
    paintAt(t, 0, 0, 3);
    paintAt(t, 1, 0, 3);
    const auto both = t.current();
    lg::undo(t.app.store);
    lg::undo(t.app.store);
    EXPECT_EQ(t.current(), std::vector<uint8_t>(8, 0));
    lg::redo(t.app.store);
    lg::redo(t.app.store);
    EXPECT_EQ(t.current(), both);
    lg::redo(t.app.store);  // nothing later than what is shown
    EXPECT_EQ(t.current(), both);
}

TEST(Undo, ANewChangeEndsTheRedoChain) {
    TestApp t(lgtest::settings(4, 2));
    paintAt(t, 0, 0, 3);
    lg::undo(t.app.store);
    paintAt(t, 1, 0, 3);
    lg::redo(t.app.store);
    EXPECT_EQ(t.dot(0, 0), 0);
    EXPECT_EQ(t.dot(1, 0), 3);
    lg::undo(t.app.store);
    EXPECT_EQ(t.current(), std::vector<uint8_t>(8, 0));
}

TEST(Undo, KeepsTheLatestThirtyTwoStates) {
    TestApp t(lgtest::settings(8, 5));
    std::vector<std::vector<uint8_t>> states;
    for (int i = 0; i < 40; ++i) {
        states.push_back(t.current());
        paintAt(t, i % 8, i / 8, 1);
    }
    const auto all = t.current();
    for (int i = 0; i < 31; ++i) lg::undo(t.app.store);
    EXPECT_EQ(t.current(), states[9]);  // the first nine dots only
    lg::undo(t.app.store);
    EXPECT_EQ(t.current(), states[9]);
    for (int i = 0; i < 31; ++i) lg::redo(t.app.store);
    EXPECT_EQ(t.current(), all);
    EXPECT_LE(t->store.pages[0].history.undotop, 31);
}

// Undo from a full ring must drop the oldest state to make room for the page shown.
TEST(Undo, UndoFromAFullRingStillRedoesToTheLatest) {
    TestApp t(lgtest::settings(8, 5));
    for (int i = 0; i < 32; ++i) paintAt(t, i % 8, i / 8, 2);
    ASSERT_EQ(t->store.pages[0].history.undopos, 31);
    const auto latest = t.current();
    lg::undo(t.app.store);
    EXPECT_EQ(t.dot(7, 3), 0);
    lg::redo(t.app.store);
    EXPECT_EQ(t.current(), latest);
}

TEST(Undo, HistoriesBelongToTheirPages) {
    TestApp t(lgtest::settings(4, 2));
    paintAt(t, 0, 0, 3);
    lg::advancePage(t.app.store);
    paintAt(t, 1, 1, 2);
    lg::undo(t.app.store);
    lg::undo(t.app.store);
    EXPECT_EQ(t->store.pages[0].dots[0], 3);  // page 0 untouched by undo on page 1
    lg::previousPage(t.app.store);
    lg::undo(t.app.store);
    EXPECT_EQ(t->store.pages[0].dots[0], 0);
}

}  // namespace
