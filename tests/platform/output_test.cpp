// The panel adapters against devices played in the test: a ZeDMD on a pseudo-terminal and a
// DDP matrix listening on 127.0.0.1. The ZeDMD's frames are rebuilt from the bytes it got and
// compared with the tinted page; the DDP packets are taken apart field by field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/live_output.h"
#include "display/panel_image.h"
#include "fake_zedmd.h"
#include "formats/ddp.h"
#include "formats/zedmd.h"
#include "platform/output_ddp.h"
#include "platform/output_zedmd.h"
#include "scratch_dir.h"
#include "test_app.h"
#include "udp_listener.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An open adapter, closed at the end.
struct Connection {
    // Kept so that the destructor can close through the same service that opened the connection.
    lg::OutputService service;
    // Stays null until open succeeds, so the destructor closes only a connection that opened. The
    // refused cases check that it is still null.
    void* handle = nullptr;
    // Filled by open with the panel size the device reports, which can differ from the page's xres
    // x yres.
    lg::PanelSize panel;
    char why[lg::OUTPUT_WHY] = {};
    bool open(lg::OutputService s, const lg::OutputSettings& settings, int32_t xres, int32_t yres) {
        service = s;
        return service.open(service.user, settings, xres, yres, &handle, &panel, why);
    }
    ~Connection() {
        if (handle) service.close(handle);
    }
};

// brightness is -1 unless a value is given. The first ZeDMD test passes 9 and reads it back from
// the device. snprintf cuts a port name that is too long for target.
lg::OutputSettings zedmdAt(const std::string& port, int32_t brightness = -1) {
    lg::OutputSettings s;
    s.kind = lg::OutputKind::Zedmd;
    std::snprintf(s.target, sizeof s.target, "%s", port.c_str());
    s.brightness = brightness;
    return s;
}

// A page with something in every level, as the panel of `panel` shows it.
Bytes tintedPage(lgtest::TestApp& t, lg::PanelSize panel, int seed) {
    uint8_t* dots = lg::currentDots(t->store);
    // Gives levels 0 to 3 mixed from the index and the seed, so each seed makes a different page.
    // For example, dot 100 with seed 1 is (700 + 1 * 1) % 13 % 4 = 12 % 4 = 0.
    for (size_t i = 0; i < t->store.pagesize; ++i) dots[i] = uint8_t((i * 7 + size_t(seed) * (i / 97)) % 13 % 4);
    for (int x = 0; x < 40; ++x) dots[size_t(10 * t->settings.xres + x)] = 0;  // a dark stripe
    Bytes rgb(size_t(panel.width) * size_t(panel.height) * 3);
    // The panel image has 3 bytes for each dot of the panel's own size, and the page is fitted to
    // it with PanelFit::Scale.
    lg::buildPanelImage(t->palette, 1, dots, t->settings.xres, t->settings.yres, lg::PanelFit::Scale, panel, rgb.data());
    return rgb;
}

// The fake device rebuilds its frames as RGB565, so the expected image is packed the same way, one
// value per dot.
std::vector<uint16_t> asRgb565(const Bytes& rgb) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < rgb.size(); i += 3) out.push_back(lg::rgb565(rgb[i], rgb[i + 1], rgb[i + 2]));
    return out;
}

TEST(ZedmdOutput, PagesArriveAsTheTintedFrameEvenAfterARefusedPacket) {
    struct Case {
        int width, height, packetsize;
    };
    // The default display on a panel of its own size and on one twice as large.
    for (const Case& c : {Case{128, 32, 64}, Case{256, 64, 1024}}) {
        lgtest::FakeZedmdConfig config;
        config.width = c.width;
        config.height = c.height;
        config.packetsize = c.packetsize;
        config.refusepacket = 3;  // in the first frame: the device drops it, the adapter sends it again
        lgtest::FakeZedmd device(config);
        ASSERT_TRUE(device.ok());
        lgtest::TestApp t;
        Connection z;
        ASSERT_TRUE(z.open(lg::zedmdOutput(), zedmdAt(device.port(), 9), 128, 32)) << z.why;
        EXPECT_EQ(z.panel.width, c.width);
        EXPECT_EQ(z.panel.height, c.height);
        EXPECT_EQ(device.brightness(), 9);

        for (int page = 0; page < 3; ++page) {
            const Bytes rgb = tintedPage(t, z.panel, page);
            ASSERT_TRUE(z.service.send(z.handle, rgb.data(), z.why)) << z.why;
            // Page number k is complete once k + 1 frames have arrived. The wait gives up after
            // 5000.
            ASSERT_TRUE(device.waitForFrames(size_t(page) + 1, 5000)) << "page " << page;
            EXPECT_EQ(device.frames().back(), asRgb565(rgb)) << c.width << "x" << c.height << " page " << page;
        }
        EXPECT_EQ(device.refusals(), 1);
        EXPECT_EQ(device.frames().size(), 3u) << "the refused transaction showed nothing";
        EXPECT_EQ(device.faults(), std::vector<std::string>{});

        // A keep-alive must reach the device after the pages, and the handshake count must still
        // be 1, so one connection served the whole run.
        ASSERT_TRUE(z.service.keepAlive(z.handle, z.why)) << z.why;
        EXPECT_TRUE(device.waitForKeepAlives(1, 5000));
        EXPECT_EQ(device.handshakes(), 1);
    }
}

TEST(ZedmdOutput, OldFirmwareSilentDevicesAndGoneDevicesAreRefusedWithTheirReason) {
    lgtest::FakeZedmdConfig old;
    old.version[1] = 0;  // 5.0.8
    lgtest::FakeZedmd oldDevice(old);
    Connection a;
    EXPECT_FALSE(a.open(lg::zedmdOutput(), zedmdAt(oldDevice.port()), 128, 32));
    EXPECT_EQ(std::string(a.why), "the ZeDMD on " + oldDevice.port() + " has firmware 5.0.8; Lumagrid needs 5.1.0 or later");
    EXPECT_EQ(a.handle, nullptr);

    lgtest::FakeZedmdConfig silent;
    silent.silent = true;
    lgtest::FakeZedmd silentDevice(silent);
    Connection b;
    EXPECT_FALSE(b.open(lg::zedmdOutput(), zedmdAt(silentDevice.port()), 128, 32));
    EXPECT_EQ(std::string(b.why), "no ZeDMD answered on " + silentDevice.port() + " within a second");

    Connection c;
    EXPECT_FALSE(c.open(lg::zedmdOutput(), zedmdAt("/nonexistent/ttyUSB7"), 128, 32));
    EXPECT_EQ(std::string(c.why), "cannot open /nonexistent/ttyUSB7: No such file or directory");

    // A device that answered, then went away.
    lgtest::FakeZedmd device;
    lgtest::TestApp t;
    Connection d;
    ASSERT_TRUE(d.open(lg::zedmdOutput(), zedmdAt(device.port()), 128, 32)) << d.why;
    // The device drops out only after the handshake, so only send can notice it. The message is
    // compared from its start, because it may go on with the system's reason.
    device.hangUp();
    const Bytes rgb = tintedPage(t, d.panel, 1);
    EXPECT_FALSE(d.service.send(d.handle, rgb.data(), d.why));
    EXPECT_EQ(std::string(d.why).rfind("the ZeDMD on " + device.port() + " went away", 0), 0u) << d.why;
}

TEST(ZedmdOutput, PortsAreFoundByTheirBridgesUsbIds) {
    lgtest::ScratchDir sys;
    namespace fs = std::filesystem;
    // Each tty's device is a USB interface whose parent holds the ids, as sysfs lays it out.
    auto tty = [&](const std::string& name, const char* vendor, const char* product) {
        const fs::path usb = sys.path / "devices" / name / "1-1";
        fs::create_directories(usb / "1-1:1.0");
        if (vendor) {
            std::ofstream(usb / "idVendor") << vendor << "\n";
            std::ofstream(usb / "idProduct") << product << "\n";
        }
        fs::create_directories(sys.path / "class" / "tty" / name);
        fs::create_directory_symlink(usb / "1-1:1.0", sys.path / "class" / "tty" / name / "device");
    };
    tty("ttyUSB1", "10c4", "ea60");  // CP210x
    tty("ttyACM0", "303a", "1001");  // ESP32-S3's own USB
    tty("ttyUSB0", "1a86", "7523");  // CH340
    tty("ttyUSB2", "0403", "6001");  // an FTDI adapter: not a ZeDMD's
    tty("ttyS0", nullptr, nullptr);  // a port without USB ids
    fs::create_directories(sys.path / "class" / "tty" / "tty1");  // no device at all
    // Only the three ports whose bridges have the listed ids are returned, as /dev paths in name
    // order. The fourth adapter, the port without ids and the tty without a device are left out. A
    // missing tree gives an empty list.
    EXPECT_EQ(lg::findZedmdPorts(sys.path.string()), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(lg::findZedmdPorts((sys.path / "missing").string()), std::vector<std::string>{});
}

using Listener = lgtest::UdpListener;

lg::OutputSettings ddpAt(uint16_t port) {
    lg::OutputSettings s;
    s.kind = lg::OutputKind::Ddp;
    std::snprintf(s.target, sizeof s.target, "127.0.0.1");
    s.port = port;
    return s;
}

// Reads the 32-bit data offset of a DDP packet, stored big-endian in bytes 4 to 7.
uint32_t offsetOf(const Bytes& p) { return uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7]; }

TEST(DdpOutput, APageIsWholeDotPacketsWithEveryHeaderField) {
    struct Case {
        int xres, yres;
        size_t packets;
    };
    uint8_t sequence = 0;  // as the adapter counts: 1..15 across pages
    Listener matrix;
    for (const Case& c : {Case{128, 32, 9}, Case{256, 64, 35}}) {
        lgtest::TestApp t(lgtest::settings(c.xres, c.yres));
        Connection ddp;
        ASSERT_TRUE(ddp.open(lg::ddpOutput(), ddpAt(matrix.port), c.xres, c.yres)) << ddp.why;
        EXPECT_EQ(ddp.panel.width, c.xres);
        const Bytes rgb = tintedPage(t, ddp.panel, 3);
        ASSERT_TRUE(ddp.service.send(ddp.handle, rgb.data(), ddp.why)) << ddp.why;

        const std::vector<Bytes> packets = matrix.packets(2000);
        ASSERT_EQ(packets.size(), c.packets);
        Bytes whole;
        // The count starts over for each case, because each case opens a new adapter and its first
        // packet carries nextDdpSequence(0).
        sequence = 0;
        for (size_t i = 0; i < packets.size(); ++i) {
            const Bytes& p = packets[i];
            const bool last = i + 1 == packets.size();
            ASSERT_GE(p.size(), lg::DDP_HEADER);
            EXPECT_EQ(p[0], last ? 0x41 : 0x40) << "version 1, PUSH on the last only";
            sequence = lg::nextDdpSequence(sequence);
            EXPECT_EQ(p[1], sequence);
            EXPECT_EQ(p[2], 0x0b);
            EXPECT_EQ(p[3], 1);
            EXPECT_EQ(offsetOf(p), whole.size()) << "contiguous";
            // The data length is big-endian in bytes 8 and 9 and must equal what follows the
            // header.
            const size_t length = size_t(p[8]) << 8 | p[9];
            EXPECT_EQ(length, p.size() - lg::DDP_HEADER);
            EXPECT_EQ(length % 3, 0u) << "whole dots";
            // Every packet except the last is full, so the page is cut into as few packets as
            // DDP_MAX_DATA allows.
            EXPECT_TRUE(last || length == lg::DDP_MAX_DATA);
            whole.insert(whole.end(), p.begin() + lg::DDP_HEADER, p.end());
        }
        // The data joined in offset order must be exactly the panel image that was sent.
        EXPECT_EQ(whole, rgb);
    }
}

TEST(DdpOutput, AStillPageIsSentAgainAndARefusingHostIsReported) {
    Listener matrix;
    lgtest::TestApp t(lgtest::settings(128, 32));
    t->settings.output = ddpAt(matrix.port);
    t->output = lg::ddpOutput();
    // Live output is started with the DDP adapter, and then the current page is offered once. The
    // nine packets of one 128 x 32 page must arrive.
    ASSERT_TRUE(lg::startLiveOutput(t.app));
    lg::offerLiveOutput(t.app);
    const std::vector<Bytes> first = matrix.packets(2000);
    ASSERT_EQ(first.size(), 9u);
    // Nothing changes: the same page again within 2 s, WLED's 2.5 s of real-time mode.
    const auto sent = std::chrono::steady_clock::now();
    const std::vector<Bytes> again = matrix.packets(2000);
    ASSERT_EQ(again.size(), 9u) << "no page again";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    // The comparison starts at byte 2, past the sequence number in byte 1, which keeps counting
    // across resends.
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(Bytes(again[i].begin() + 2, again[i].end()), Bytes(first[i].begin() + 2, first[i].end()));
    EXPECT_TRUE(lg::endLiveOutput(t.app, 1000));

    // Nothing listens on the port: the host's refusal ends the sending.
    uint16_t closed = 0;
    {
        // This listener is opened and closed at once to get a port number that nothing listens on
        // afterwards.
        Listener gone;
        closed = gone.port;
    }
    Connection d;
    // Opening still succeeds with nothing listening. The refusal is reported only by a later send,
    // so the loop allows up to 50 sends, 10 ms apart.
    ASSERT_TRUE(d.open(lg::ddpOutput(), ddpAt(closed), 128, 32)) << d.why;
    const Bytes rgb = tintedPage(t, d.panel, 0);
    bool refused = false;
    for (int i = 0; i < 50 && !refused; ++i) {
        refused = !d.service.send(d.handle, rgb.data(), d.why);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::string(d.why), "127.0.0.1:" + std::to_string(closed) + " refused the DDP packets (nothing listens on that port)");

    Connection e;
    // .invalid is a reserved top-level domain, so the name never resolves and open fails with the
    // lookup's reason.
    lg::OutputSettings nowhere = ddpAt(4048);
    std::snprintf(nowhere.target, sizeof nowhere.target, "no-such-host.invalid");
    EXPECT_FALSE(e.open(lg::ddpOutput(), nowhere, 128, 32));
    EXPECT_EQ(std::string(e.why).rfind("cannot find the DDP host no-such-host.invalid: ", 0), 0u) << e.why;
}

}  // namespace
