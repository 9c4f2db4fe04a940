// Editing in the real window: keys, mouse, menu and zoom, each checked against the picture
// and the title the editor shows afterwards.
#include <algorithm>
#include <set>
#include <thread>

#include "commands/key_map.h"
#include "display/texel_image.h"
#include "display/title.h"
#include "pages/page_store.h"
#include "test_app.h"
#include "harness.h"

namespace e2e {
namespace {

using lg::KEY_DOWN;
using lg::KEY_END;
using lg::KEY_HOME;
using lg::KEY_LEFT;
using lg::KEY_PAGE_DOWN;
using lg::KEY_PAGE_UP;
using lg::KEY_RIGHT;
using lg::KEY_UP;

std::string status(const char* page, int x, int y, int c, int drawcolor) {
    return std::string("=Lumagrid=   (") + page + "   x:" + std::to_string(x) + " y:" + std::to_string(y) +
           " c:" + std::to_string(c) + "   drawcolor:" + std::to_string(drawcolor) + ")";
}

void repeat(Session& s, int key, int times) {
    for (int i = 0; i < times; ++i) s.special(key);
}

TEST(Editing, PenClearFillUndoAndRedoShowInThePicture) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());

    // Clear to the start drawcolor, the brightest of 4 levels: (127, 255, 0) in the default
    // colour scheme, in the round pattern of the start drawing scheme.
    s.key('c');
    ASSERT_TRUE(s.waitForPicture());
    Image image;
    ASSERT_TRUE(s.editor.capture(image));
    EXPECT_EQ(image.at(2, 1), 0x7FFF00u);  // dot (0,0), its centre texel
    EXPECT_EQ(image.at(2, 0), 0x5DBD00u);  // three quarters: 3 * (v >> 2)
    EXPECT_EQ(image.at(1, 0), 0x2D5D00u);  // three eighths: 3 * (v >> 3)
    EXPECT_EQ(image.at(4, 0), 0u);         // the dark gap column
    EXPECT_EQ(image.at(0, 1), 0u);         // the quad leaves the left column ...
    EXPECT_EQ(image.at(2, 128), 0u);       // ... and the bottom row uncovered

    // The pen by click and by drag, one dot per reported position; beyond the window the
    // position is held at the border dot.
    s.key('2');
    s.click(at(3), at(2));
    s.drag({{at(20), at(5)}, {at(21), at(5)}, {at(23), at(6)}, {at(30), at(9)}, {560, 150}});
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:1/1 (active:1/1)", 128, 32, 2, 2)));

    // A ring drawn with the arrow keys under the draw lock, then a fill inside it. The lock
    // paints the dot the cursor moves to; without it the arrows only move the cursor.
    s.moveTo(at(40), at(10));
    s.key(' ');
    repeat(s, KEY_RIGHT, 4);
    repeat(s, KEY_DOWN, 4);
    repeat(s, KEY_LEFT, 4);
    repeat(s, KEY_UP, 4);
    s.key(' ');
    s.special(KEY_RIGHT);
    s.special(KEY_DOWN);
    s.key('3');
    s.key('f');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:1/1 (active:1/1)", 42, 12, 3, 3)));

    // The pen keys put down their own level and leave drawcolor alone ('e' on a dot of
    // level 3 changes nothing and records nothing).
    s.key('q');
    s.special(KEY_RIGHT);
    s.key('w');
    s.special(KEY_RIGHT);
    s.key('e');
    s.special(KEY_DOWN);
    s.key('r');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:1/1 (active:1/1)", 44, 13, 4, 3)));

    // Undo takes back 'r', 'w', 'q' and the fill; redo brings the fill back. Upper-case
    // letters are no commands.
    s.keys("zzzzZ");
    ASSERT_TRUE(s.waitForPicture());
    s.keys("yY");
    ASSERT_TRUE(s.waitForPicture());
}

// A press, the drag and the release are one undo step, however many dots the drag paints.
TEST(Editing, AStrokeOfFortyDotsIsOneUndoStep) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    auto shown = [&] {
        const uint8_t* dots = lg::currentDots(s.model.store);
        return std::vector<uint8_t>(dots, dots + s.model.store.pagesize);
    };
    const std::vector<uint8_t> blank = shown();
    s.click(at(5), at(3));
    const std::vector<uint8_t> clicked = shown();
    std::vector<std::pair<int, int>> points;
    for (int x = 20; x < 60; ++x) points.push_back({at(x), at(10 + x % 3)});
    s.drag(points);
    s.park();
    ASSERT_TRUE(s.waitForPicture());

    s.key('z');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(shown(), clicked);
    s.key('z');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(shown(), blank);
}

TEST(Editing, DrawingAndColourSchemesAndStencilModeChangeTheDotPatterns) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    // Dots of every level; (0,0) and (1,0) of level 2, the stencil colour of the defaults.
    s.key('2');
    s.click(at(0), at(0));
    s.click(at(1), at(0));
    for (int k = 0; k < 12; ++k) {
        s.key("1234"[k % 4]);
        s.click(at(10 + 9 * k), at(3 + 2 * k));
    }
    s.park();
    ASSERT_TRUE(s.waitForPicture());

    for (int colour = 0; colour < 4; ++colour) {
        for (int drawing = 0; drawing < 4; ++drawing) {
            s.key('v');
            ASSERT_TRUE(s.waitForPicture()) << "drawing scheme " << s.model.editor.drawingscheme << ", colour scheme "
                                            << s.model.editor.colorscheme;
        }
        s.key('n');
    }

    // Stencil-coloured dots become a solid checkerboard of two fixed colours.
    s.key('x');
    ASSERT_TRUE(s.waitForPicture());
    Image image;
    ASSERT_TRUE(s.editor.capture(image));
    for (int r = 0; r < 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(image.at(c, r), 0xFF00CCu) << "dot (0,0) pixel " << c << "," << r;
            EXPECT_EQ(image.at(c + 4, r), 0xCC00FFu) << "dot (1,0) pixel " << c + 4 << "," << r;
        }
    }
    s.key('x');
    ASSERT_TRUE(s.waitForPicture());
}

TEST(Editing, PageKeysAppendFlipInsertCopyAndDeletePages) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(at(5), at(5));
    s.park();
    ASSERT_TRUE(s.waitForPicture());

    // PAGE UP on the last page appends a blank page; the active range grows with it.
    s.special(KEY_PAGE_UP);
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:2/2 (active:1/2)", 6, 6, 1, 4)));
    s.key('2');
    s.click(at(7), at(7));
    s.park();
    s.special(KEY_PAGE_DOWN);
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:1/2 (active:1/2)", 8, 8, 1, 2)));

    // Up to page 2, then append page 3 and copy page 2 into it.
    s.special(KEY_PAGE_UP);
    s.special(KEY_PAGE_UP);
    s.key('p');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:3/3 (active:1/3)", 8, 8, 2, 2)));

    // Insert a blank page after page 3; then mark page 3 first and page 1 last.
    s.key('g');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:4/4 (active:1/4)", 8, 8, 1, 2)));
    s.special(KEY_PAGE_DOWN);
    s.special(KEY_HOME);
    s.special(KEY_PAGE_DOWN);
    s.special(KEY_PAGE_DOWN);
    s.special(KEY_END);
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:1/4 (active:3/1)", 8, 8, 1, 2)));

    // Deleting page 2 brings the copy down; deleting again brings the blank page down and
    // pulls the first mark back onto the last page; deleting the last page makes page 1
    // current. With one page left, 't' and PAGE DOWN do nothing ('v' after them shows
    // they have been handled).
    s.special(KEY_PAGE_UP);
    s.key('t');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:2/3 (active:3/1)", 8, 8, 2, 2)));
    s.key('t');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:2/2 (active:2/1)", 8, 8, 1, 2)));
    s.key('t');
    s.key('t');
    s.special(KEY_PAGE_DOWN);
    s.key('v');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:1/1 (active:1/1)", 8, 8, 1, 2)));
}

TEST(Preview, CursorFrameIsAPulsingGreyBoxAroundTheCursorDot) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    for (int move = 0; move < 2; ++move) {
        if (move == 1) {
            s.special(KEY_LEFT);
            s.special(KEY_UP);
            s.special(KEY_UP);
        }
        ASSERT_TRUE(s.waitForPicture());
        SCOPED_TRACE("cursor at dot " + std::to_string(s.model.editor.cursorx) + "," +
                     std::to_string(s.model.editor.cursory));
        // Over one pulse (1024 ms) the frame's grey runs from black to white and back.
        int brightest = -1, darkest = 256;
        Image image;
        for (const auto deadline = Clock::now() + Millis(3000);
             (brightest < 0xC0 || darkest > 0x40) && Clock::now() < deadline; std::this_thread::sleep_for(Millis(5))) {
            ASSERT_TRUE(s.editor.capture(image));
            const std::vector<Pixel> frame = differingPixels(image, s.model);
            for (const Pixel& p : frame) {
                ASSERT_TRUE(nearCursorFrame(p.c, p.r, s.model)) << "pixel " << p.c << "," << p.r;
                ASSERT_EQ(p.colour, (p.colour & 0xFF) * 0x010101u) << "not grey at pixel " << p.c << "," << p.r;
            }
            // Each side is 5 pixels long; at a dim moment some sides merge into the dark gap.
            if (frame.size() >= 10) {
                const int grey = int(frame.front().colour & 0xFF);
                brightest = std::max(brightest, grey);
                darkest = std::min(darkest, grey);
            }
        }
        EXPECT_GE(brightest, 0xC0);
        EXPECT_LE(darkest, 0x40);
    }
}

TEST(Menu, EntriesRunTheCommandOfTheKeyInTheirLabel) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(at(60), at(20));  // so that a fill from the corner would not be a clear
    s.key('3');
    ASSERT_TRUE(s.chooseMenuEntry(11, 'c'));  // "Clear 'c'"
    ASSERT_TRUE(s.waitForPicture());
    ASSERT_TRUE(s.chooseMenuEntrySpecial(28, KEY_PAGE_UP));  // "Next DMD Page 'PAGE UP'": appends
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:2/2 (active:1/2)", 1, 1, 1, 3)));
    ASSERT_TRUE(s.chooseMenuEntry(40, '2'));  // "Select Color 02 '2'"
    ASSERT_TRUE(s.chooseMenuEntry(8, 'v'));   // "DMD Drawing Scheme 'v'"
    ASSERT_TRUE(s.chooseMenuEntry(12, 'f'));  // "Floodfill 'f'"
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.editor.waitForTitle(status("page:2/2 (active:1/2)", 1, 1, 2, 2)));

    // A separator runs nothing; the key after it is handled after it.
    ASSERT_TRUE(s.chooseMenuEntry(3, 0));
    s.key('n');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.waitForStatusLine());

    // Playback steps through the active range on its own, between input events.
    ASSERT_TRUE(s.chooseMenuEntry(35, 'm'));  // "Playback Animation 'm'"
    for (const char* page : {"page:1/2 ", "page:2/2 ", "page:1/2 "}) {
        EXPECT_TRUE(s.editor.waitForTitleMatching(
            [&](const std::string& title) { return title.find(page) != std::string::npos; }, page));
    }
}

TEST(Zoom, PlusDoublesTheWindowAndMinusHalvesIt) {
    Session s;
    ASSERT_TRUE(s.editor.waitForWindow());
    s.key('+');
    ASSERT_TRUE(s.editor.waitForSize(1026, 258));
    s.resized(1026, 258);
    // Zoomed, the texture is filtered linearly: pixels blend neighbouring texels into
    // colours that no texel has.
    lgtest::buildTexels(s.model);
    const uint32_t* texels = s.model.image.texels;
    const std::set<uint32_t> texelColours(texels, texels + 16 * 128 * 32);
    std::set<uint32_t> blends;
    Image image;
    ASSERT_TRUE(s.editor.waitForSize(1026, 258));
    for (const auto deadline = Clock::now() + TIMEOUT; blends.size() < 3 && Clock::now() < deadline;
         std::this_thread::sleep_for(Millis(10))) {
        if (!s.editor.capture(image) || image.width != 1026) continue;
        for (int r = 0; r < 200; ++r) {
            for (int c = 0; c < 400; ++c) {  // left of the cursor frame
                if (!texelColours.count(image.at(c, r))) blends.insert(image.at(c, r));
            }
        }
    }
    EXPECT_GE(blends.size(), 3u) << "the zoomed picture shows only texel colours";
    // The mouse maps through the new size: (300, 100) is dot (37, 12).
    s.click(300, 100);
    s.park();
    EXPECT_TRUE(s.editor.waitForTitle(status("page:1/1 (active:1/1)", 38, 13, 4, 4)));

    s.key('-');
    ASSERT_TRUE(s.editor.waitForSize(513, 129));
    s.resized(513, 129);
    // Back at the start size the picture maps texel for texel again.
    EXPECT_TRUE(s.waitForPicture());
}

}  // namespace
}  // namespace e2e
