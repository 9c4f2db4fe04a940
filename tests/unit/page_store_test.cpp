/*
 * Tests page-store editing: appending, inserting, deleting and copying pages, stepping through the
 * active range during playback, and rolling back when allocation fails. Each test builds a
 * TestApp, gives pages distinct first-dot labels with labelPages, calls one lg operation, then
 * compares labels(), pagecount, currentpage and the firstactive/lastactive marks. Undo is per
 * page, so the insert and copy tests also check that snapshots stay with their page. The
 * allocation test swaps in a hook that fails after a set number of calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/pace.h"
#include "pages/page_store.h"
#include "pages/undo.h"
#include "test_app.h"

namespace {

using lgtest::TestApp;

// Pages are told apart by the value of their first dot.
void labelPages(TestApp& t, int count) {
    while (t->store.pagecount < count) lg::advancePage(t.app.store);
    // Pages are appended with advancePage until there are enough, then labelled 10, 11, … (five
    // pages give 10..14), so a newly created page, whose first dot reads 0, stands out.
    for (int i = 0; i < count; ++i) t->store.pages[i].dots[0] = uint8_t(10 + i);
}
// Reads back every page's first dot in store order, which shows where pages moved after an insert
// or delete.
std::vector<int> labels(TestApp& t) {
    std::vector<int> out;
    for (int i = 0; i < t->store.pagecount; ++i) out.push_back(t->store.pages[i].dots[0]);
    return out;
}

// Appending moves lastactive onto the new page only when the active range ended at the old last
// page.
TEST(PageStore, AppendOnLastPageGrowsAnActiveRangeThatEndsThere) {
    TestApp t(lgtest::settings(4, 2));
    lg::advancePage(t.app.store);
    EXPECT_EQ(t->store.pagecount, 2);
    EXPECT_EQ(t->store.currentpage, 1);
    EXPECT_EQ(t->store.lastactive, 1);

    TestApp u(lgtest::settings(4, 2));
    lg::advancePage(u.app.store);
    lg::advancePage(u.app.store);
    // The range is shrunk to page 0 of three, with the cursor on page 1, so the next two advances
    // first move within existing pages and then append.
    u->store.lastactive = 0;
    u->store.currentpage = 1;
    lg::advancePage(u.app.store);  // the third page exists: only moves
    lg::advancePage(u.app.store);  // appends; the range 0..0 does not end at the last page
    EXPECT_EQ(u->store.pagecount, 4);
    EXPECT_EQ(u->store.lastactive, 0);
    EXPECT_EQ(u->store.currentpage, 3);
}

TEST(PageStore, InsertMovesLaterPagesWithTheirHistories) {
    // Both runs insert after page 1. With lastactive 4, which marked the last page, the mark moves
    // to 5; with lastactive 3 it stays at 3, even though 3 lies after the inserted page.
    for (int lastactive : {4, 3}) {
        TestApp t(lgtest::settings(4, 2));
        labelPages(t, 5);
        t->store.currentpage = 2;
        // The snapshot holds label 12 and the page is then changed to 99, so a later undo that
        // restores 12 proves this history moved to index 3 along with its page.
        lg::saveUndoSnapshot(t.app.store);  // page 2 remembers its label
        t->store.pages[2].dots[0] = 99;
        t->store.currentpage = 1;
        t->store.lastactive = lastactive;
        lg::insertPage(t.app.store);
        // A blank page (0) goes in right after current page 1, and every later page shifts up by
        // one.
        EXPECT_EQ(labels(t), (std::vector<int>{10, 11, 0, 99, 13, 14}));
        EXPECT_EQ(t->store.currentpage, 2);
        EXPECT_EQ(t->store.lastactive, lastactive == 4 ? 5 : 3);
        lg::undo(t.app.store);  // the fresh page has nothing to undo
        EXPECT_EQ(t->store.pages[2].dots[0], 0);
        t->store.currentpage = 3;
        lg::undo(t.app.store);  // the moved page restores its own state
        EXPECT_EQ(t->store.pages[3].dots[0], 12);
    }
}

// Deleting page 1 of five removes label 11, and both the current page and lastactive 3 keep their
// indices.
TEST(PageStore, DeleteKeepsOrMovesTheMarks) {
    TestApp t(lgtest::settings(4, 2));
    labelPages(t, 5);
    t->store.currentpage = 1;
    t->store.lastactive = 3;
    lg::deletePage(t.app.store);
    EXPECT_EQ(labels(t), (std::vector<int>{10, 12, 13, 14}));
    EXPECT_EQ(t->store.currentpage, 1);
    EXPECT_EQ(t->store.lastactive, 3);

    t->store.currentpage = 3;
    t->store.firstactive = 3;
    lg::deletePage(t.app.store);  // the last page: current and both marks move down
    EXPECT_EQ(labels(t), (std::vector<int>{10, 12, 13}));
    EXPECT_EQ(t->store.currentpage, 2);
    EXPECT_EQ(t->store.firstactive, 2);
    EXPECT_EQ(t->store.lastactive, 2);

    // A store with a single page refuses to delete it, so the count stays 1.
    TestApp one(lgtest::settings(4, 2));
    lg::deletePage(one.app.store);
    EXPECT_EQ(one->store.pagecount, 1);
}

TEST(PageStore, CopyPreviousPageIsUndoableAndDoesNothingOnPageZero) {
    TestApp t(lgtest::settings(4, 2));
    labelPages(t, 2);
    t->store.currentpage = 0;
    lg::copyPreviousPage(t.app.store);
    // An undopos of -1 shows that no snapshot was taken, because page 0 has no previous page to
    // copy.
    EXPECT_EQ(t->store.pages[0].history.undopos, -1);
    t->store.currentpage = 1;
    lg::copyPreviousPage(t.app.store);
    EXPECT_EQ(labels(t), (std::vector<int>{10, 10}));
    lg::undo(t.app.store);
    EXPECT_EQ(labels(t), (std::vector<int>{10, 11}));
}

TEST(PageStore, PlaybackStepsThroughTheActiveRange) {
    struct Case { int first, last; std::vector<int> shown; };
    // In range 3..5, starting from page 0, playback walks 1..5 and then wraps to 3. In the
    // reversed range 5..2, reaching page 2 jumps to 5, and playback then stays there.
    const Case cases[] = {
        {3, 5, {1, 2, 3, 4, 5, 3, 4, 5}},
        {5, 2, {1, 2, 5, 5, 5}},  // a range upside down ends on its first mark
    };
    for (const Case& c : cases) {
        TestApp t(lgtest::settings(2, 2));
        labelPages(t, 6);
        t->store.currentpage = 0;
        t->store.firstactive = c.first;
        t->store.lastactive = c.last;
        int64_t now = 1000;
        lg::paceTick(t.app, now);  // playback off: nothing
        EXPECT_EQ(t->store.currentpage, 0);
        t->editor.playback = true;
        EXPECT_EQ(lg::paceTick(t.app, now), 25);  // the first step waits its 25 ms too
        EXPECT_EQ(t->store.currentpage, 0);
        std::vector<int> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // Each tick comes exactly one 25 ms step later, so each tick should advance one page.
            now += 25;
            lg::paceTick(t.app, now);
            shown.push_back(t->store.currentpage);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// Fails every allocation after the first `budget`.
int budget = 0;
// The global budget goes down on each call. Budget 1 lets the first allocation through and fails
// the rest; budget 0 fails the first.
void* limitedAllocate(size_t bytes) { return budget-- > 0 ? std::malloc(bytes) : nullptr; }

TEST(PageStore, AppendAndInsertRollBackWhenMemoryRunsOut) {
    for (int allowed : {0, 1}) {  // the page fails, or its undo ring does
        TestApp t(lgtest::settings(4, 2));
        labelPages(t, 2);
        t->store.currentpage = 1;
        t->store.allocate = limitedAllocate;
        // The budget is reset before each operation because the earlier one may have used it up.
        budget = allowed;
        lg::advancePage(t.app.store);
        EXPECT_EQ(t->store.pagecount, 2);
        EXPECT_EQ(t->store.currentpage, 1);
        EXPECT_EQ(t->store.lastactive, 1);
        budget = allowed;
        lg::insertPage(t.app.store);
        EXPECT_EQ(labels(t), (std::vector<int>{10, 11}));
        EXPECT_EQ(t->store.currentpage, 1);
        EXPECT_EQ(t->store.lastactive, 1);
        // The hook is cleared before this iteration's TestApp goes out of scope.
        t->store.allocate = nullptr;
    }
}

}  // namespace
