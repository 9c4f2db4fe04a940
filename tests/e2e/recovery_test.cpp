// The recovery copy of the real editor: kept while it runs, written at Esc, still there after
// the editor is killed, announced by the next run and loaded back with h.
#include <signal.h>

#include <filesystem>
#include <thread>

#include "commands/key_map.h"
#include "file_test_support.h"
#include "harness.h"

namespace e2e {
namespace {

using lg::KEY_PAGE_UP;
using lgtest::readAll;

const char* const DEFAULTS_TEXT =
    "defaulting to 128x32 with 4 colors\ndarkest color maps to 20% brightness\ncolor 2 maps to (optional) "
    "stencil\n\nuse 'lumagrid x y c b s' to change defaults";

// The model's pages as a TXT picture: what the copy must hold.
std::string pagesAsTxt(const lg::Lumagrid& model) {
    std::string text;
    const lg::PageStore& s = model.store;
    for (int32_t p = 0; p < s.pagecount; ++p) {
        if (p > 0) text += "\n";
        for (int32_t y = 0; y < s.yres; ++y) {
            for (int32_t x = 0; x < s.xres; ++x) text += char('0' + s.pages[p].dots[y * s.xres + x]);
            text += "\n";
        }
    }
    return text;
}

// A folder for XDG_STATE_HOME, and the copy of the default display in it.
struct StateHome : lgtest::ScratchDir {
    std::string env() const { return "XDG_STATE_HOME=" + path.string(); }
    std::string copy() const { return file("lumagrid/recovery-128x32x4.txt"); }
    std::string previous() const { return file("lumagrid/recovery-128x32x4-previous.txt"); }
};

// The copy holds `expected` within the few seconds between writes.
testing::AssertionResult waitForCopy(const std::string& path, const std::string& expected, Millis timeout = Millis(10000)) {
    const auto deadline = Clock::now() + timeout;
    std::string last;
    while ((last = readAll(path)) != expected) {
        if (Clock::now() > deadline) {
            return testing::AssertionFailure() << path << " holds " << last.size() << " bytes, not the "
                                               << expected.size() << " of the pages";
        }
        std::this_thread::sleep_for(Millis(50));
    }
    return testing::AssertionSuccess();
}

TEST(Recovery, TheCopyFollowsThePagesAndSurvivesSigkill) {
    StateHome state;
    Session s({}, {state.env()});
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(at(3), at(3));
    ASSERT_TRUE(waitForCopy(state.copy(), pagesAsTxt(s.model)));

    s.special(KEY_PAGE_UP);
    s.drag({{at(10), at(10)}, {at(11), at(10)}, {at(12), at(11)}});
    ASSERT_TRUE(s.waitForPicture());
    ASSERT_TRUE(waitForCopy(state.copy(), pagesAsTxt(s.model)));
    kill(s.editor.pid(), SIGKILL);
    ExitStatus status;
    ASSERT_TRUE(s.editor.waitForExit(status));
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(readAll(state.copy()), pagesAsTxt(s.model));
    EXPECT_EQ(s.editor.err(), "");
}

TEST(Recovery, EscKeepsTheLatestPagesAndTheNextRunSaysWhereAndLoadsThem) {
    StateHome state;
    std::string pages;
    {
        Session s({}, {state.env()});
        ASSERT_TRUE(s.editor.waitForWindow());
        s.key('c');
        ASSERT_TRUE(waitForCopy(state.copy(), pagesAsTxt(s.model)));
        // Another change and Esc at once: sooner than the next timed write could come.
        s.key('2');
        s.click(at(100), at(30));
        s.key(27);
        ExitStatus status;
        ASSERT_TRUE(s.editor.waitForExit(status));
        EXPECT_TRUE(status.exited && status.code == 0);
        pages = pagesAsTxt(s.model);
        EXPECT_EQ(readAll(state.copy()), pages);
    }

    Session s({}, {state.env(), "LUMAGRID_DIALOGS=console"});
    ASSERT_TRUE(s.editor.waitForWindow());
    EXPECT_EQ(s.editor.out(), DEFAULTS_TEXT);
    EXPECT_TRUE(s.editor.waitForErr("\nlumagrid: the pages of an earlier run are in " + state.copy() + " (h loads them)\n"));
    // The model reads a copy of its own: the editor sets the file aside once its pages change.
    const std::string modelCopy = state.file("model.txt");
    std::filesystem::copy_file(state.copy(), modelCopy);
    s.editor.writeStdin(state.copy() + "\n");
    s.answerModel(modelCopy + "\n");
    s.key('h');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(pagesAsTxt(s.model), pages);
    ASSERT_TRUE(waitForCopy(state.previous(), pages));
    EXPECT_TRUE(waitForCopy(state.copy(), pages));
}

TEST(Recovery, ClosingTheWindowKeepsTheLatestPages) {
    StateHome state;
    Session s({}, {state.env()});
    ASSERT_TRUE(s.editor.waitForWindow());
    s.key('c');
    ASSERT_TRUE(waitForCopy(state.copy(), pagesAsTxt(s.model)));
    s.key('2');
    s.key('f');
    s.editor.closeWindow();
    ExitStatus status;
    ASSERT_TRUE(s.editor.waitForExit(status));
    EXPECT_EQ(readAll(state.copy()), pagesAsTxt(s.model));
}

TEST(Recovery, OffMeansNoCopy) {
    StateHome state;
    Session s({}, {state.env(), "LUMAGRID_RECOVERY=off"});
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(at(3), at(3));
    ASSERT_TRUE(s.waitForPicture());
    s.key(27);
    ExitStatus status;
    ASSERT_TRUE(s.editor.waitForExit(status));
    EXPECT_EQ(state.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
