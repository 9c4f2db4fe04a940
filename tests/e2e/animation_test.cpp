// Animations loaded in the real window through the console prompt: a GIF and a video fill
// pages from the current one on, the window comes back on the start page and pages through
// the frames as the core loaded them; refused files show their box and change nothing.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "commands/key_map.h"
#include "harness.h"
#include "scratch_dir.h"

namespace e2e {
namespace {

using lg::KEY_PAGE_DOWN;
using lg::KEY_PAGE_UP;
using lg::KEY_RIGHT;

const std::vector<std::string> CONSOLE = {"LUMAGRID_DIALOGS=console"};
const std::string ANIMATION = std::string(LUMAGRID_TEST_DATA) + "/gif/anim128x32.gif";  // 4 frames, 128 x 32
const std::string WRONG_SIZE_BOX =
    "LoadPic: Resolution does not match the DMD, please change resolution via command line options\n";

using Pages = std::vector<std::vector<uint8_t>>;

Pages pages(const lg::Lumagrid& model) {
    Pages all;
    for (int p = 0; p < model.store.pagecount; ++p) {
        const uint8_t* dots = model.store.pages[p].dots;
        all.emplace_back(dots, dots + model.store.pagesize);
    }
    return all;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The page number a status title shows, or 0 for the help title.
int titlePage(const std::string& title) {
    int page = 0;
    const size_t at = title.find("(page:");
    return at != std::string::npos && std::sscanf(title.c_str() + at, "(page:%d/", &page) == 1 ? page : 0;
}

using TempDir = lgtest::ScratchDir;

// From the current page, each following page in the window shows the model's.
testing::AssertionResult pagesThroughTheEnd(Session& s) {
    if (auto shown = s.waitForPicture(); !shown) return shown << "\n  on page " << s.model.store.currentpage + 1;
    while (s.model.store.currentpage < s.model.store.pagecount - 1) {
        s.special(KEY_PAGE_UP);
        if (auto shown = s.waitForPicture(); !shown) return shown << "\n  on page " << s.model.store.currentpage + 1;
    }
    return s.waitForStatusLine();
}

TEST(AnimationImport, GifFillsPagesFromTheStartPageAndPlaysBack) {
    Session s({}, CONSOLE);
    ASSERT_TRUE(s.editor.waitForWindow());

    // Into the one page of a fresh store: three pages appended, the active range grown with
    // them, the window back on the first.
    s.answer(ANIMATION + "\n");
    s.key('u');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.statusLine(), "(page:1/4 (active:1/4)")) << s.statusLine();
    EXPECT_TRUE(s.waitForStatusLine());
    ASSERT_TRUE(pagesThroughTheEnd(s));
    const Pages plain = pages(s.model);
    EXPECT_EQ(std::set<std::vector<uint8_t>>(plain.begin(), plain.end()).size(), 4u) << "every frame differs";

    // Playback steps through the range in the title.
    s.key('m');
    std::vector<int> seen;
    ASSERT_TRUE(s.editor.waitForTitleMatching(
        [&](const std::string& title) {
            const int page = titlePage(title);
            if (page && (seen.empty() || seen.back() != page)) seen.push_back(page);
            // 1, 2, 3 and 4 in turn, then round to 1 again.
            for (size_t i = 0; i + 4 < seen.size(); ++i) {
                if (seen[i] == 1 && seen[i + 1] == 2 && seen[i + 2] == 3 && seen[i + 3] == 4 && seen[i + 4] == 1) {
                    return true;
                }
            }
            return false;
        },
        "playback through pages 1 to 4"));
    // Stop; the cursor step after it says when the stop has been taken, and the page it
    // stopped on is the one the window keeps showing.
    s.key('m');
    s.special(KEY_RIGHT);
    const std::string moved =
        " x:" + std::to_string(s.model.editor.cursorx + 1) + " y:" + std::to_string(s.model.editor.cursory + 1) + " ";
    std::string stopped;
    ASSERT_TRUE(s.editor.waitForTitleMatching(
        [&](const std::string& title) { return has(title, moved) && (stopped = title, true); },
        "the cursor step after the stop"));
    ASSERT_GE(titlePage(stopped), 1);
    ASSERT_LE(titlePage(stopped), 4);
    s.model.store.currentpage = titlePage(stopped) - 1;
    EXPECT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.waitForStatusLine());

    // Stucki from the menu, on page 2: pages 2 to 5, one appended, page 1 kept.
    while (s.model.store.currentpage > 1) s.special(KEY_PAGE_DOWN);
    if (s.model.store.currentpage < 1) s.special(KEY_PAGE_UP);
    s.answer(ANIMATION + "\n");
    ASSERT_TRUE(s.chooseMenuEntry(18, 'o'));  // "Load AVI/GIF/DMDF (Stucki Dithering) 'o'"
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.statusLine(), "(page:2/5 (active:1/5)")) << s.statusLine();
    EXPECT_TRUE(s.waitForStatusLine());
    ASSERT_TRUE(pagesThroughTheEnd(s));
    const Pages stucki = pages(s.model);
    EXPECT_EQ(stucki[0], plain[0]);
    EXPECT_NE(stucki[1], plain[0]) << "Stucki scatters what no dithering leaves in bands";
}

// A GIF of 64 x 16 dots, one frame: the size alone must refuse it.
std::string smallGif() {
    return std::string("GIF89a", 6) +
           std::string("\x40\x00\x10\x00", 4) +          // logical screen 64 x 16
           std::string("\x00\x00\x00", 3) +              // no colour table, background, aspect
           std::string("\x2C\x00\x00\x00\x00", 5) +      // image at (0, 0)
           std::string("\x40\x00\x10\x00\x00", 5) +      // 64 x 16, no local table
           std::string("\x02\x01\x2C\x00", 4) +          // minimum code size 2; clear, end
           std::string("\x3B", 1);                       // trailer
}

TEST(AnimationImport, RefusedFilesShowTheirBoxAndChangeNothing) {
    TempDir dir;
    const struct {
        std::string path;
        std::string box;
    } cases[] = {
        {dir.write("small.gif", smallGif()), WRONG_SIZE_BOX},
        {dir.write("text.gif", "not a picture at all\n"), "LoadPic: " + dir.file("text.gif") + " is not a GIF file\n"},
        {dir.write("clip.avi", "not a video at all\n"),
         "UhOh!: " + dir.file("clip.avi") + " cannot be opened as a video: Invalid data found when processing input\n"},
    };
    Session s({}, CONSOLE);
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(4 * 10 + 2, 4 * 10 + 2);
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    const Pages before = pages(s.model);
    const std::string status = s.statusLine();

    for (const auto& c : cases) {
        s.answer(c.path + "\n");
        s.key('u');
        ASSERT_TRUE(s.waitForPrompts()) << c.path;
        EXPECT_TRUE(has(s.editor.err(), "Path (empty line cancels): " + c.box)) << c.path << "\n" << s.editor.err();
        EXPECT_EQ(pages(s.model), before) << c.path;
        EXPECT_EQ(s.statusLine(), status) << c.path;
    }
    EXPECT_TRUE(s.waitForStatusLine());
    EXPECT_TRUE(s.waitForPicture());
}

bool haveFfmpeg() {
    static const bool have = std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0;
    return have;
}

// Six frames of the tool's moving test picture, stored uncompressed so every dot is exact.
std::string makeVideo(const TempDir& dir, const std::string& name, const std::string& size) {
    const std::string path = dir.file(name);
    const std::string command = "ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + size +
                                ":rate=25 -frames:v 6 -c:v rawvideo -pix_fmt bgr24 '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

TEST(AnimationImport, VideoGivesAPagePerFrameAfterTheFirst) {
    if (!haveFfmpeg()) GTEST_SKIP() << "the ffmpeg tool is not installed";
    TempDir dir;
    const std::string clip = makeVideo(dir, "clip.avi", "128x32");
    const std::string small = makeVideo(dir, "small.avi", "64x16");
    ASSERT_FALSE(clip.empty() || small.empty()) << "ffmpeg could not make the videos";
    Session s({}, CONSOLE);
    ASSERT_TRUE(s.editor.waitForWindow());

    s.answer(small + "\n");
    s.key('u');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.editor.err(), WRONG_SIZE_BOX)) << s.editor.err();
    EXPECT_EQ(s.model.store.pagecount, 1);

    // Frame 0 is never loaded: six frames give five pages.
    s.answer(clip + "\n");
    s.key('u');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.statusLine(), "(page:1/5 (active:1/5)")) << s.statusLine();
    ASSERT_TRUE(pagesThroughTheEnd(s));
    const Pages loaded = pages(s.model);
    EXPECT_EQ(std::set<std::vector<uint8_t>>(loaded.begin(), loaded.end()).size(), 5u) << "every frame differs";
}

// A long video load (6,000 frames fitted) shows its progress in the title while the window
// goes on answering; Esc stops it, and every page is as it was before: the window shows the
// model, which never loaded it. The close button stops it too, and the editor ends.
TEST(AnimationImport, EscStopsALongVideoLoadAndLeavesThePagesAsTheyWere) {
    if (!haveFfmpeg()) GTEST_SKIP() << "the ffmpeg tool is not installed";
    TempDir dir;
    const std::string clip = dir.file("long.avi");
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=c=white:size=640x360:rate=25 "
                           "-frames:v 6000 -c:v mpeg4 -q:v 20 '" + clip + "'").c_str()),
              0);
    Session s({"--fit", "cover"}, CONSOLE);
    ASSERT_TRUE(s.editor.waitForWindow());
    // Two pages, the second with a dot of colour 2, both left alone by the load.
    s.special(KEY_PAGE_UP);
    s.key('w');
    ASSERT_TRUE(s.waitForPicture());

    s.editor.writeStdin(clip + "\n");  // the editor alone loads it
    s.editor.key(keysymOf('u'));
    std::string shown;
    ASSERT_TRUE(s.editor.waitForTitleMatching(
        [&](const std::string& title) {
            int done = 0;
            if (std::sscanf(title.c_str(), "loading %d / 5999 frames", &done) != 1 || done < 1) return false;
            shown = title;
            return true;
        },
        "loading N / 5999 frames"));
    // Still loading: the count goes on.
    ASSERT_TRUE(s.editor.waitForTitleMatching(
        [&](const std::string& title) { return title.rfind("loading ", 0) == 0 && title != shown; },
        "another count than \"" + shown + "\""));
    s.editor.key(keysymOf('\x1b'));
    EXPECT_TRUE(s.waitForStatusLine());
    EXPECT_TRUE(s.waitForPicture());
    EXPECT_FALSE(s.editor.exitStatus()) << "Esc stopped the load, not the editor";
    EXPECT_EQ(s.model.store.pagecount, 2);
    s.special(KEY_PAGE_DOWN);
    EXPECT_TRUE(s.waitForPicture());

    // The close button during a load stops it, then ends the editor as it always does.
    s.editor.writeStdin(clip + "\n");
    s.editor.key(keysymOf('u'));
    ASSERT_TRUE(s.editor.waitForTitleMatching([](const std::string& title) { return title.rfind("loading ", 0) == 0; },
                                              "loading ..."));
    s.editor.closeWindow();
    ExitStatus status;
    ASSERT_TRUE(s.editor.waitForExit(status));
    EXPECT_TRUE(status.exited && status.code == 0) << status.exited << " " << status.code << "\n" << s.editor.err();
}

}  // namespace
}  // namespace e2e
