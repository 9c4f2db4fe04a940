// The live output's sender over a panel in memory: what the window shows is what the panel
// gets, the newest page wins over a busy device, a still page keeps the device awake, a
// failing device is reported once, F7 stops and starts it, and the options that choose it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "commands/editor_options.h"
#include "commands/key_map.h"
#include "commands/live_output.h"
#include "display/panel_image.h"
#include "display/preview.h"
#include "display/title.h"
#include "fake_panel.h"
#include "file_test_support.h"

namespace {

using lgtest::FakeDialogs;
using lgtest::FakePanel;
using Bytes = std::vector<uint8_t>;

// The page as a panel of the display's size shows it under the current colour scheme.
Bytes tinted(lg::Lumagrid& app) {
    // Three bytes per dot, the layout the fake panel's pages hold, so a sent page can be compared
    // byte for byte.
    Bytes out(app.store.pagesize * 3);
    // It uses the same palette, colour scheme and current dots, with the display's own resolution
    // as the panel size. It therefore changes whenever the tint, a dot or the current page
    // changes.
    lg::buildPanelImage(app.palette, app.editor.colorscheme, lg::currentDots(app.store), app.settings.xres,
                        app.settings.yres, lg::PanelFit::Scale, {app.settings.xres, app.settings.yres}, out.data());
    return out;
}

// Waits (at most 5 s) for the sender's failure to be reported.
bool reported(lg::Lumagrid& app) {
    // 500 tries 10 ms apart give the 5 s bound. reportLiveOutput returns true for a failure it
    // reports; the failure test shows that a second call afterwards returns false.
    for (int i = 0; i < 500; ++i) {
        if (lg::reportLiveOutput(app)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Each test gets an 8 x 4 app, a fake panel and fake dialogs that collect the boxes shown. The
// destructor ends any live output the test left running.
struct Live {
    lgtest::App t{lgtest::settings(8, 4)};
    FakePanel panel;
    FakeDialogs dialogs;
    lg::Lumagrid& app = t.app;
    // The default keep-alive interval is 1000 ms. The first test passes 30 so that keep-alives
    // arrive while it waits.
    explicit Live(int32_t keepalivems = 1000) {
        panel.keepalivems = keepalivems;
        dialogs.attach(app);
    }
    // This only names the output. Nothing is opened until startLiveOutput or F7, and without this
    // call F7 shows the box that says no output is chosen.
    void choose() { app.output = panel.service(); }
    // A dot changed as a command changes it, so that the pass sees a new page.
    void paint(int x, int y, uint8_t level) {
        t.dot(x, y) = level;
        // Writing the dot alone leaves the change count as it was.
        ++app.store.changes;
    }
    ~Live() { lg::endLiveOutput(app, 0); }
};

TEST(LiveOutput, WhatTheWindowShowsGoesToThePanelAndAStillPageKeepsItAwake) {
    Live l(30);
    l.choose();
    ASSERT_TRUE(lg::startLiveOutput(l.app));
    // A second start while one runs is refused.
    EXPECT_FALSE(lg::startLiveOutput(l.app)) << "one runs already";
    EXPECT_STREQ(lg::liveOutputLabel(l.app), "fake");

    l.paint(3, 1, 3);
    l.paint(0, 0, 2);
    lg::offerLiveOutput(l.app);
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.pageCount() == 1; }));
    EXPECT_EQ(l.panel.pages()[0], tinted(l.app));

    // Passes that show nothing new send nothing; the device gets keep-alives instead.
    for (int i = 0; i < 5; ++i) lg::offerLiveOutput(l.app);
    // With a 30 ms interval, two keep-alives show that the still page kept the device awake. The
    // page count of 1 on the next line shows that the five repeat offers sent no page.
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.keepalives() >= 2; }));
    EXPECT_EQ(l.panel.lockedPageCount(), 1u);

    // A new tint, a painted dot, another page: each is sent as the window shows it.
    std::vector<Bytes> shown;
    lg::keyboardHandler(l.app, 'n');
    lg::offerLiveOutput(l.app);
    // The expected image is taken right after each offer, before the next key changes the state,
    // so each entry matches what was offered.
    shown.push_back(tinted(l.app));
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.pageCount() == 2; }));
    // The comment on 'r' and the three keys around it give the tint change, the painted dot and
    // the page change in the order they are sent.
    lg::keyboardHandler(l.app, 'r');  // the cursor's dot to level 4
    lg::offerLiveOutput(l.app);
    shown.push_back(tinted(l.app));
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.pageCount() == 3; }));
    lg::specialKeyHandler(l.app, lg::KEY_PAGE_UP);
    lg::offerLiveOutput(l.app);
    shown.push_back(tinted(l.app));
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.pageCount() == 4; }));
    const auto pages = l.panel.pages();
    // pages[0] is the page sent before the keys, and the other three must equal the images
    // captured, in order.
    EXPECT_EQ(std::vector<Bytes>(pages.begin() + 1, pages.end()), shown);

    // Ending closes the device exactly once and shows no error box.
    EXPECT_TRUE(lg::endLiveOutput(l.app, 1000));
    EXPECT_EQ(l.panel.lockedCloses(), 1);
    EXPECT_TRUE(l.dialogs.errors.empty());
}

TEST(LiveOutput, AFloatingSelectionGoesWhereTheWindowShowsIt) {
    Live l;
    l.choose();
    ASSERT_TRUE(lg::startLiveOutput(l.app));
    l.paint(1, 1, 3);
    l.paint(2, 1, 2);
    // Marked, copied, pasted where it was and moved a dot right: it floats over the page.
    lg::keyboardHandler(l.app, 'S');
    // The window coordinates are written as 4 * dot + 2, so the drag runs from dot (1, 1) to dot
    // (2, 1).
    lg::mouseHandler(l.app, lg::MOUSE_LEFT_BUTTON, lg::MOUSE_DOWN, 4 * 1 + 2, 4 * 1 + 2);
    lg::motionHandler(l.app, 4 * 2 + 2, 4 * 1 + 2);
    lg::mouseHandler(l.app, lg::MOUSE_LEFT_BUTTON, 1, 4 * 2 + 2, 4 * 1 + 2);
    lg::keyboardHandler(l.app, lg::KEY_CTRL_C);
    lg::keyboardHandler(l.app, lg::KEY_CTRL_V);
    lg::specialKeyHandler(l.app, lg::KEY_RIGHT);
    // After Ctrl+C, Ctrl+V and Right, the copy of levels 3 and 2 floats at dots 2 and 3. The
    // expected result is 3 at dot 1 from the page beneath, 3 at dot 2 where the floating 3 covers
    // the page's 2, and 2 at dot 3.
    ASSERT_TRUE(l.app.drawing.floating.active);

    // As a display pass does: the preview first, then the hand-over.
    lg::buildPreview(l.app.image, l.app.palette, l.app.editor, l.app.store, l.app.drawing);
    lg::offerLiveOutput(l.app);
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.pageCount() == 1; }));
    // These are the first scheme's colours for levels 0 to 3. led unpacks a dot's three bytes into
    // the same 0xRRGGBB form.
    const std::vector<uint32_t> tint(l.app.palette.schemes[0], l.app.palette.schemes[0] + 4);
    const Bytes got = l.panel.pages()[0];
    auto led = [&](int x, int y) {
        const uint8_t* p = &got[size_t(y * 8 + x) * 3];
        // Row-major with a width of 8: dot (2, 1) starts at byte (8 + 2) * 3 = 30.
        return uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
    };
    EXPECT_EQ(led(1, 1), tint[3]) << "the page under it";
    EXPECT_EQ(led(2, 1), tint[3]) << "the floating dots over it";
    EXPECT_EQ(led(3, 1), tint[2]);
    EXPECT_TRUE(lg::endLiveOutput(l.app, 1000));
}

TEST(LiveOutput, NewestPageWinsWhileTheDeviceIsBusy) {
    Live l;
    l.choose();
    // The fake keeps its first send waiting until release, so the device stays busy.
    l.panel.holdSends = true;
    ASSERT_TRUE(lg::startLiveOutput(l.app));
    lg::offerLiveOutput(l.app);
    // Only once the first page is inside the send do the two later offers arrive while the device
    // is busy.
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.sending() == 1; }));  // taken, held in the send
    l.paint(1, 1, 1);
    lg::offerLiveOutput(l.app);
    l.paint(1, 1, 2);
    lg::offerLiveOutput(l.app);
    const Bytes newest = tinted(l.app);
    // After the release, only the page with level 2 follows. The level-1 page offered in between
    // never reaches the panel.
    l.panel.release();
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.pageCount() == 2; }));
    EXPECT_EQ(l.panel.pages()[1], newest);
    EXPECT_TRUE(lg::endLiveOutput(l.app, 1000));
    EXPECT_EQ(l.panel.lockedPageCount(), 2u) << "the page in between is skipped";
}

TEST(LiveOutput, AFailingDeviceIsReportedOnceAndTheOutputStops) {
    struct Case {
        std::string openFailure;
        int failAtSend;
        const char* why;
    };
    // In the first case the device fails to open and its message is reported. In the second case
    // it opens, the first send fails, and "gone" is the expected text.
    const Case cases[] = {{"no panel on /dev/ttyUSB9", 0, "no panel on /dev/ttyUSB9"}, {"", 1, "gone"}};
    for (const Case& c : cases) {
        Live l;
        l.choose();
        l.panel.openFailure = c.openFailure;
        l.panel.failAtSend = c.failAtSend;
        // Start succeeds even when the open will fail, because the failure shows up later. That is
        // why reported() polls for it.
        ASSERT_TRUE(lg::startLiveOutput(l.app));
        lg::offerLiveOutput(l.app);
        ASSERT_TRUE(reported(l.app)) << c.why;
        ASSERT_EQ(l.dialogs.errors.size(), 1u);
        EXPECT_EQ(l.dialogs.errors[0], std::make_pair(std::string(lg::LIVE_OUTPUT_TITLE), std::string(c.why)));
        // After the report no output is running, so the title loses its label.
        EXPECT_EQ(lg::liveOutputLabel(l.app), nullptr);
        EXPECT_FALSE(lg::reportLiveOutput(l.app)) << "once";
        // Only the failing-send case opened the device, so only that case expects a close.
        EXPECT_EQ(l.panel.lockedCloses(), c.failAtSend ? 1 : 0) << "a device that opened is closed";

        // F7 tries again.
        l.panel.openFailure.clear();
        l.panel.failAtSend = 0;
        lg::specialKeyHandler(l.app, lg::KEY_F7);
        EXPECT_STREQ(lg::liveOutputLabel(l.app), "fake");
        lg::offerLiveOutput(l.app);
        // One page is expected after the open failure and two after the failing send.
        EXPECT_TRUE(l.panel.waitFor([&](FakePanel& p) { return p.pageCount() == size_t(c.failAtSend) + 1; }));
        EXPECT_TRUE(lg::endLiveOutput(l.app, 1000));
        // The retry adds no error box, so only the first failure's box remains.
        EXPECT_EQ(l.dialogs.errors.size(), 1u);
    }
}

TEST(LiveOutput, F7AndItsMenuEntryStopAndStartItAndTheTitleSaysSo) {
    Live l;
    // Without an output: a box says how to choose one.
    lg::specialKeyHandler(l.app, lg::KEY_F7);
    // Menu entry 138 acts like F7. Both show the no-output box, so errors[1] is the second of the
    // two.
    lg::menuHandler(l.app, 138);
    ASSERT_EQ(l.dialogs.errors.size(), 2u);
    EXPECT_EQ(l.dialogs.errors[1].second, lg::NO_OUTPUT_TEXT);
    // The toggle is the last entry of the menu.
    EXPECT_STREQ(lg::MENU_ENTRIES[lg::MENU_ENTRY_COUNT - 1].label, "Live Output On/Off 'F7'");

    l.choose();
    lg::specialKeyHandler(l.app, lg::KEY_F7);
    char title[256];
    // With 1000 passed the label follows a bracketed part. With 0 the title is the fixed text with
    // " live:fake" appended.
    lg::formatWindowTitle(l.app.store, l.app.editor, l.app.drawing, 1000, title, lg::liveOutputLabel(l.app));
    EXPECT_NE(std::string(title).find(")   live:fake"), std::string::npos) << title;
    lg::formatWindowTitle(l.app.store, l.app.editor, l.app.drawing, 0, title, lg::liveOutputLabel(l.app));
    EXPECT_STREQ(title, "=Lumagrid=   (right mouse button for help/menu)   live:fake");
    lg::offerLiveOutput(l.app);
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.pageCount() == 1; }));

    // This switches the output off.
    lg::menuHandler(l.app, 138);  // off: the device is closed, nothing more is handed over
    EXPECT_EQ(lg::liveOutputLabel(l.app), nullptr);
    // The close is waited for rather than checked at once.
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.closes() == 1; }));
    l.paint(2, 2, 1);
    // This offer and the dot painted just before it come while the output is off. The page count
    // of 2 after the restart shows that nothing was sent.
    lg::offerLiveOutput(l.app);
    lg::formatWindowTitle(l.app.store, l.app.editor, l.app.drawing, 1000, title, lg::liveOutputLabel(l.app));
    EXPECT_EQ(std::string(title).find("live:"), std::string::npos);

    lg::specialKeyHandler(l.app, lg::KEY_F7);  // on again: the page shown now goes out
    lg::offerLiveOutput(l.app);
    // Turning it on again opens the device a second time. The page sent is the current one,
    // including the dot painted while off.
    ASSERT_TRUE(l.panel.waitFor([](FakePanel& p) { return p.pageCount() == 2 && p.opens() == 2; }));
    EXPECT_EQ(l.panel.pages()[1], tinted(l.app));
    // Still two errors: both are the no-output boxes from the start of the test.
    EXPECT_EQ(l.dialogs.errors.size(), 2u);
}

TEST(OutputOptions, DevicesAndPanelOptionsAreReadOrRefused) {
    struct Case {
        std::vector<std::string> args;
        lg::OutputKind kind;
        const char* target;
        uint16_t port;
        const char* problem;  // empty: fine
    };
    using K = lg::OutputKind;
    // When no port is given, 4048 is expected. A bracketed IPv6 host may carry a port, while a
    // bare IPv6 host is taken whole with the default port. Port 0, an empty host, an empty port
    // and unknown kinds are refused. Panel options need a zedmd output, and brightness must be 1
    // to 15.
    const Case cases[] = {
        {{"--output", "zedmd"}, K::Zedmd, "", 4048, ""},
        {{"--output=zedmd:/dev/ttyUSB0"}, K::Zedmd, "/dev/ttyUSB0", 4048, ""},
        {{"--output", "ddp:wled.local"}, K::Ddp, "wled.local", 4048, ""},
        {{"--output", "ddp:192.168.1.50:21324"}, K::Ddp, "192.168.1.50", 21324, ""},
        {{"--output", "ddp:[fe80::1]:4049"}, K::Ddp, "fe80::1", 4049, ""},
        {{"--output", "ddp:fe80::1"}, K::Ddp, "fe80::1", 4048, ""},
        {{"--output", "ddp:host:0"}, K::None, "", 0, "bad value for --output: \"ddp:host:0\" (zedmd, zedmd:PORT or ddp:HOST[:PORT])"},
        {{"--output", "ddp:host:"}, K::None, "", 0, "bad value for --output"},
        {{"--output", "ddp:"}, K::None, "", 0, "bad value for --output"},
        {{"--output", "zedmd:"}, K::None, "", 0, "bad value for --output"},
        {{"--output", "wled:host"}, K::None, "", 0, "bad value for --output"},
        {{"--panel-fit", "center"}, K::None, "", 0, "--panel-fit and --panel-brightness need --output"},
        {{"--output", "ddp:h", "--panel-brightness", "4"}, K::Ddp, "", 0, "--panel-brightness needs a zedmd output"},
        {{"--output", "ddp:h", "--panel-fit", "center"}, K::Ddp, "", 0, "--panel-fit needs a zedmd output"},
        {{"--output", "zedmd", "--panel-brightness", "16"}, K::Zedmd, "", 0, "bad value for --panel-brightness: \"16\" (1 to 15)"},
        {{"--output", "zedmd", "--panel-fit", "fill"}, K::Zedmd, "", 0, "bad value for --panel-fit: \"fill\" (scale or center)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The program name goes first, as main receives it.
        args.insert(args.begin(), "lumagrid");
        std::vector<char*> argv;
        // The pointers stay valid because args is not changed while argv is used.
        for (std::string& a : args) argv.push_back(a.data());
        const lg::EditorOptions o = lg::parseEditorOptions(int(argv.size()), argv.data());
        // rfind with position 0 is a starts-with test, so a refusal can be matched by its leading
        // text alone.
        EXPECT_EQ(o.problem.rfind(c.problem, 0), 0u) << c.args[0] << " " << c.args.back() << ": " << o.problem;
        // Refused cases stop here. Their kind, target and port fields are not compared.
        if (*c.problem) continue;
        EXPECT_EQ(o.output.kind, c.kind) << c.args.back();
        EXPECT_STREQ(o.output.target, c.target);
        EXPECT_EQ(o.output.port, c.port);
    }
    // This accepted case combines both panel options, using the = form for the fit and the top
    // brightness of 15.
    std::vector<std::string> args = {"lumagrid", "--output", "zedmd", "--panel-fit=center", "--panel-brightness", "15"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const lg::EditorOptions o = lg::parseEditorOptions(int(argv.size()), argv.data());
    EXPECT_EQ(o.problem, "");
    EXPECT_EQ(o.output.fit, lg::PanelFit::Center);
    EXPECT_EQ(o.output.brightness, 15);
}

}  // namespace
