// A file handed to the editor at start (--open), as a file manager's "Open With" does: the
// window shows it loaded, and a file that cannot be loaded shows its box before the editor
// goes on with a blank page.
#include <X11/keysym.h>

#include "commands/key_map.h"
#include "commands/open_file.h"
#include "harness.h"
#include "scratch_dir.h"

namespace e2e {
namespace {

TEST(OpenAtStart, TxtPagesShowInTheWindowWithTheSettingsOfTheCommandLine) {
    lgtest::ScratchDir dir;
    std::string txt;
    for (int p = 0; p < 3; ++p) {
        if (p > 0) txt += "\n";
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 32; ++x) txt += char('0' + (x / (p + 2) + y + p) % 6);
            txt += "\n";
        }
    }
    const std::string path = dir.write("three pages.txt", txt);
    Session s({"--open", path, "32", "8", "6", "30", "3"}, {"LUMAGRID_DIALOGS=console"});
    ASSERT_EQ(lg::openFile(s.model, path.c_str()), lg::ImportResult::Loaded);
    ASSERT_EQ(s.model.store.pagecount, 3);
    ASSERT_TRUE(s.editor.waitForWindow());
    EXPECT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.waitForStatusLine());
    s.special(lg::KEY_PAGE_UP);
    s.special(lg::KEY_PAGE_UP);
    EXPECT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.waitForStatusLine());
    // Nothing was asked: the file came from the command line.
    EXPECT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

TEST(OpenAtStart, AFileOfAnotherSizeShowsTheDesktopBoxThenTheBlankPage) {
    Session s({"--open=" + NARROW_PICTURE}, {"LUMAGRID_DIALOGS=gtk", "NO_AT_BRIDGE=1"});
    XWindow box;
    ASSERT_TRUE(s.editor.waitForWindowNamed("LoadPic", box));
    s.editor.setKeyTarget(box);
    s.editor.key(XK_Return);
    s.editor.setKeyTarget(0);
    ASSERT_TRUE(s.editor.waitForNoWindowNamed("LoadPic"));
    ASSERT_TRUE(s.editor.waitForWindow());
    EXPECT_TRUE(s.waitForPicture());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

}  // namespace
}  // namespace e2e
