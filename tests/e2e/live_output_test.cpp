// The editor with a DDP matrix played on 127.0.0.1: the panel gets the page the window
// shows, then each page during playback; F7 and its menu entry stop the packets and start
// them again, and the title says when the output runs.
#include <X11/keysym.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "commands/key_map.h"
#include "display/panel_image.h"
#include "harness.h"
#include "pages/page_store.h"
#include "udp_listener.h"

namespace e2e {
namespace {

using Bytes = std::vector<uint8_t>;

// Page p of the model as the matrix must show it (a panel of the display's size).
Bytes tinted(const lg::Lumagrid& model, int32_t p) {
    Bytes rgb(model.store.pagesize * 3);
    lg::buildPanelImage(model.palette, model.editor.colorscheme, model.store.pages[p].dots, model.settings.xres,
                        model.settings.yres, lg::PanelFit::Scale, {model.settings.xres, model.settings.yres},
                        rgb.data());
    return rgb;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The next page the matrix gets that equals `want`, within the timeout.
testing::AssertionResult arrives(lgtest::UdpListener& matrix, const Bytes& want, Millis timeout = Millis(10000)) {
    const auto end = Clock::now() + timeout;
    int pages = 0;
    while (Clock::now() < end) {
        const Bytes page = matrix.page(200);
        if (page.empty()) continue;
        ++pages;
        if (page == want) return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "not among the " << pages << " pages the matrix got";
}

TEST(LiveOutput, ThePanelShowsTheWindowsPagesAndF7StopsAndStartsIt) {
    lgtest::UdpListener matrix;
    // 16 x 8 dots: one DDP packet a page.
    Session s({"--output", "ddp:127.0.0.1:" + std::to_string(matrix.port), "16", "8", "4", "20", "2"});
    ASSERT_TRUE(s.editor.waitForWindow());
    ASSERT_TRUE(s.editor.waitForTitleMatching([](const std::string& t) { return has(t, "   live:ddp"); }, "live:ddp"));

    // The blank page at start, then a painted dot and a new tint, as the window shows them.
    ASSERT_TRUE(arrives(matrix, tinted(s.model, 0)));
    s.click(at(3), at(2));
    ASSERT_TRUE(s.waitForPicture());
    ASSERT_TRUE(arrives(matrix, tinted(s.model, 0)));
    s.key('n');
    ASSERT_TRUE(arrives(matrix, tinted(s.model, 0)));

    // Three pages of their own, played back: each reaches the matrix.
    s.special(lg::KEY_PAGE_UP);
    s.click(at(10), at(5));
    s.special(lg::KEY_PAGE_UP);
    s.key('c');
    ASSERT_TRUE(s.waitForPicture());
    ASSERT_EQ(s.model.store.lastactive, 2);
    std::set<Bytes> pages;
    for (int32_t p = 0; p < 3; ++p) pages.insert(tinted(s.model, p));
    ASSERT_EQ(pages.size(), 3u);
    s.key('m');
    std::set<Bytes> played;
    for (const auto end = Clock::now() + Millis(10000); Clock::now() < end && played != pages;) {
        const Bytes page = matrix.page(200);
        if (pages.count(page)) played.insert(page);
    }
    EXPECT_EQ(played.size(), 3u) << "pages of the active range the matrix got during playback";
    s.key('m');

    // The menu's last entry, "Live Output On/Off 'F7'": the title loses its mark and the
    // packets stop, beyond the still page's resend.
    ASSERT_TRUE(s.chooseMenuEntry(lg::MENU_ENTRY_COUNT, 0));
    ASSERT_TRUE(s.editor.waitForTitleMatching([](const std::string& t) { return !has(t, "live:"); }, "no live:"));
    while (!matrix.next(500).empty()) {
    }
    EXPECT_TRUE(matrix.next(2500).empty()) << "a packet after F7";

    // F7: on again, and the page shown now (where playback stopped) goes out.
    s.editor.key(XK_F7);
    ASSERT_TRUE(s.editor.waitForTitleMatching([](const std::string& t) { return has(t, "   live:ddp"); }, "live:ddp"));
    EXPECT_EQ(pages.count(matrix.page(5000)), 1u);
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

}  // namespace
}  // namespace e2e
