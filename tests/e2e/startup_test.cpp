// Start-up of the real editor: the console text, the window, the first picture and title,
// refused settings, and Esc.
#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

const char* const DEFAULTS_TEXT =
    "defaulting to 128x32 with 4 colors\ndarkest color maps to 20% brightness\ncolor 2 maps to (optional) "
    "stencil\n\nuse 'lumagrid x y c b s' to change defaults";

struct StartCase {
    std::vector<std::string> args;
    const char* console;  // all of stdout, with no final line break
    int width, height;
    const char* status;  // the title's status line right after start-up
};

const StartCase START_CASES[] = {
    {{}, DEFAULTS_TEXT, 513, 129, "=Lumagrid=   (page:1/1 (active:1/1)   x:65 y:17 c:1   drawcolor:4)"},
    {{"64", "16", "4", "20", "2"},
     "using 64x16 with 4 colors\ndarkest color maps to 20% brightness\ncolor 2 maps to (optional) stencil", 257, 65,
     "=Lumagrid=   (page:1/1 (active:1/1)   x:33 y:9 c:1   drawcolor:4)"},
    // Four arguments are not five: the defaults.
    {{"64", "16", "4", "20"}, DEFAULTS_TEXT, 513, 129,
     "=Lumagrid=   (page:1/1 (active:1/1)   x:65 y:17 c:1   drawcolor:4)"},
    // The toolkit takes its own options out before the five are counted.
    {{"-sync", "48", "20", "6", "50", "3"},
     "using 48x20 with 6 colors\ndarkest color maps to 50% brightness\ncolor 3 maps to (optional) stencil", 193, 81,
     "=Lumagrid=   (page:1/1 (active:1/1)   x:25 y:11 c:1   drawcolor:6)"},
    // The text shows the values as given; the program runs with 256 levels and 100 %.
    {{"128", "32", "300", "150", "9"},
     "using 128x32 with 300 colors\ndarkest color maps to 150% brightness\ncolor 9 maps to (optional) stencil", 513,
     129, "=Lumagrid=   (page:1/1 (active:1/1)   x:65 y:17 c:1   drawcolor:256)"},
};

TEST(Startup, PrintsSettingsOpensSizedWindowShowsBlankPageAndExitsOnEsc) {
    for (const StartCase& c : START_CASES) {
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        SCOPED_TRACE("arguments: " + args);
        Session s(c.args);
        ASSERT_TRUE(s.editor.waitForWindow());

        // The text is there while the editor runs: it is flushed, not left for the exit.
        ASSERT_FALSE(s.editor.exitStatus());
        EXPECT_EQ(s.editor.out(), c.console);
        EXPECT_TRUE(s.editor.waitForSize(c.width, c.height));
        EXPECT_TRUE(s.waitForPicture());
        EXPECT_TRUE(s.editor.waitForTitle(c.status));

        s.key(27);
        ExitStatus status;
        ASSERT_TRUE(s.editor.waitForExit(status));
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(s.editor.out(), c.console);
        EXPECT_EQ(s.editor.err(), "");
    }
}

TEST(Startup, ShowsHelpHintInTitleBeforeStatusLine) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    // The hint holds for the first 768 ms of every 8192 ms; it returns within one period.
    EXPECT_TRUE(s.editor.waitForTitle("=Lumagrid=   (right mouse button for help/menu)", Millis(12000)));
    EXPECT_TRUE(s.waitForStatusLine());
}

struct RefusedCase {
    std::vector<std::string> args;
    const char* console;
    const char* reason;  // part of the one stderr line
    bool windowMayOpen;  // only the GL implementation can tell that the texture is too large
};

const RefusedCase REFUSED_CASES[] = {
    {{"0", "32", "4", "20", "2"},
     "using 0x32 with 4 colors\ndarkest color maps to 20% brightness\ncolor 2 maps to (optional) stencil",
     "x and y must be 1 or more", false},
    {{"128", "-3", "4", "20", "2"},
     "using 128x4294967293 with 4 colors\ndarkest color maps to 20% brightness\ncolor 2 maps to (optional) stencil",
     "x and y must be 1 or more", false},
    {{"128", "32", "0", "20", "2"},
     "using 128x32 with 0 colors\ndarkest color maps to 20% brightness\ncolor 2 maps to (optional) stencil",
     "c must be 1 or more", false},
    {{"100000", "32", "4", "20", "2"},
     "using 100000x32 with 4 colors\ndarkest color maps to 20% brightness\ncolor 2 maps to (optional) stencil",
     "larger than this machine", false},
    {{"5000", "32", "4", "20", "2"},
     "using 5000x32 with 4 colors\ndarkest color maps to 20% brightness\ncolor 2 maps to (optional) stencil",
     "larger than this machine", true},
};

TEST(Startup, RefusesUnusableSizesWithOneLineAndStatus2) {
    for (const RefusedCase& c : REFUSED_CASES) {
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        SCOPED_TRACE("arguments: " + args);
        const uint64_t windowsBefore = windowCreations();
        Editor editor(c.args);
        ExitStatus status;
        ASSERT_TRUE(editor.waitForExit(status));
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 2);
        EXPECT_EQ(editor.out(), c.console);
        // One line of its own after the console text (which has no line break of its own).
        std::string err = editor.err();
        if (!err.empty() && err.front() == '\n') err.erase(0, 1);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(!err.empty() && err.back() == '\n') << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        if (!c.windowMayOpen) {
            EXPECT_EQ(windowCreations(), windowsBefore) << "a window was created";
        }
    }
}

}  // namespace
}  // namespace e2e
