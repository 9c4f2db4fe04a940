// The text key in the real window: a line typed into the console form floats in the default
// font at the cursor, is carried with an arrow and put down with Enter as one undo step; the
// menu's last entry runs the same key.
#include "commands/key_map.h"
#include "harness.h"
#include "pages/page_store.h"
#include "platform/font_freetype.h"

namespace e2e {
namespace {

int undoDepth(const lg::Lumagrid& model) { return model.store.pages[model.store.currentpage].history.undopos + 1; }

TEST(Text, ALineTypedFloatsAtTheCursorAndGoesDownAsOneUndoStep) {
    Session s({}, {"LUMAGRID_DIALOGS=console"});
    s.model.fonts = lg::freetypeFontService();
    ASSERT_TRUE(s.editor.waitForWindow());
    s.key('3');
    s.moveTo(at(6), at(4));
    s.park();

    s.answer("HI \xC3\x9C!\n");
    s.key('T');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_NE(s.editor.err().find("Text in Terminus"), std::string::npos) << s.editor.err();
    ASSERT_TRUE(s.model.drawing.floating.active);
    ASSERT_TRUE(s.waitForPicture());  // shown over the page, which is still blank
    for (size_t i = 0; i < s.model.store.pagesize; ++i) ASSERT_EQ(s.model.store.pages[0].dots[i], 0);

    s.special(lg::KEY_RIGHT);
    ASSERT_TRUE(s.waitForPicture());
    s.key('\r');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_FALSE(s.model.drawing.floating.active);
    EXPECT_EQ(undoDepth(s.model), 1);
    // 'H' of Terminus 12 has its top-left ink two rows down, at the box's left edge.
    EXPECT_EQ(lg::currentDots(s.model.store)[size_t(4 + 2) * 128 + 7], 2);
    s.key('z');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(undoDepth(s.model), 0);

    // From the menu, and dropped with Esc.
    s.answer("GO\n");
    ASSERT_TRUE(s.chooseMenuEntry(lg::MENU_ENTRY_COUNT - 2, 'T'));  // "Text 'T'", the live output's two rows below
    ASSERT_TRUE(s.waitForPrompts());
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    s.key(27);
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_FALSE(s.editor.exitStatus());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

}  // namespace
}  // namespace e2e
