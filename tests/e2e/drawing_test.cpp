// The drawing tools in the real window: shapes by dragging, Shift, the floating selection
// across pages, Esc, and the menu's entries for them.
#include "commands/key_map.h"
#include "display/title.h"
#include "harness.h"
#include "pages/page_store.h"

namespace e2e {
namespace {

std::string title(const lg::Lumagrid& model) {
    char text[256];
    lg::formatWindowTitle(model.store, model.editor, model.drawing, 24 << 5, text);
    return text;
}

int undoDepth(const lg::Lumagrid& model) { return model.store.pages[model.store.currentpage].history.undopos + 1; }

TEST(Drawing, ARectangleDraggedIsShownWhileHeldSnapsWithShiftAndIsDrawnAtTheRelease) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    s.key('R');
    s.key('3');
    s.press(at(10), at(5));
    s.dragTo(at(30), at(12));
    ASSERT_TRUE(s.waitForPicture());  // the preview shows the rectangle, the page is blank
    EXPECT_TRUE(s.editor.waitForTitle(title(s.model)));
    for (size_t i = 0; i < s.model.store.pagesize; ++i) ASSERT_EQ(s.model.store.pages[0].dots[i], 0);

    // Shift pressed in the middle of the drag makes it a square from then on.
    s.shift(true);
    s.dragTo(at(31), at(12));
    ASSERT_TRUE(s.waitForPicture());
    s.release(at(31), at(12));
    s.shift(false);
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(lg::currentDots(s.model.store)[size_t(26) * 128 + 31], 2);  // the square's far corner
    EXPECT_EQ(undoDepth(s.model), 1);

    // A disc, its drag cancelled by Esc, which leaves the editor running; the middle button
    // picks the rectangle's colour back from the page.
    s.key('D');
    s.key('2');
    s.press(at(60), at(10));
    s.dragTo(at(70), at(20));
    ASSERT_TRUE(s.waitForPicture());
    s.key(27);
    s.dragTo(at(75), at(22));
    s.release(at(75), at(22));
    ASSERT_TRUE(s.waitForPicture());
    s.click(at(10), at(5), 2);
    s.park();
    EXPECT_TRUE(s.editor.waitForTitle(title(s.model)));
    EXPECT_EQ(s.model.editor.drawcolor, 2);
    EXPECT_FALSE(s.editor.exitStatus());
}

TEST(Drawing, CopiedOnPageOneAndPastedOnPageTwoAsAFloatingSelectionThatEscDrops) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    s.key('B');
    s.drag({{at(4), at(4)}, {at(12), at(9)}});
    s.key('2');
    s.key('E');
    s.drag({{at(6), at(2)}, {at(20), at(11)}});
    s.key('S');
    s.drag({{at(3), at(3)}, {at(15), at(10)}});
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(title(s.model)));  // "... tool:select   selection:13x8)"
    s.ctrl('c');

    s.special(lg::KEY_PAGE_UP);
    s.ctrl('v');
    ASSERT_TRUE(s.waitForPicture());  // floating over the blank page 2, at its old place
    s.special(lg::KEY_RIGHT);
    s.drag({{at(8), at(6)}, {at(40), at(16)}});  // carried by a drag inside it
    s.key('H');
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    s.key('\r');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(undoDepth(s.model), 1);

    // Pasted again and dropped with Esc: the editor goes on; with nothing left, Esc ends it.
    s.ctrl('v');
    ASSERT_TRUE(s.waitForPicture());
    s.key(27);
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(title(s.model)));
    EXPECT_FALSE(s.editor.exitStatus());
    s.ctrl('a');  // the whole page marked, and dropped by Esc
    EXPECT_TRUE(s.editor.waitForTitle(title(s.model)));
    s.key(27);
    EXPECT_TRUE(s.editor.waitForTitle(title(s.model)));
    EXPECT_FALSE(s.editor.exitStatus());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

TEST(Menu, TheDrawingEntriesComeLastAndRunTheirKeys) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    ASSERT_TRUE(s.chooseMenuEntry(68, 'D'));  // "Disc Tool (filled) 'D'"
    s.drag({{at(20), at(4)}, {at(34), at(14)}});
    ASSERT_TRUE(s.chooseMenuEntry(74, 'H'));  // "Flip Left-Right 'H'": the page, nothing selected
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(title(s.model)));  // "... tool:disc)"

    s.special(lg::KEY_PAGE_UP);
    ASSERT_TRUE(s.chooseMenuEntry(78, 'O'));  // "Onion Skin 'O'": page 1 shows faintly on page 2
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    s.special(lg::KEY_PAGE_DOWN);
    s.key('t');
    ASSERT_TRUE(s.chooseMenuEntry(79, 'U'));  // "Undelete Page 'U'"
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(title(s.model)));
    EXPECT_EQ(s.model.store.pagecount, 2);
}

}  // namespace
}  // namespace e2e
