// The bytes a panel gets, without a device: the page in its tint placed on the panel, the
// ZeDMD handshake reply, acks and zone transactions, and DDP packets.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/panel_image.h"
#include "formats/ddp.h"
#include "formats/zedmd.h"
#include "test_app.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The LED colours of a panel image as 0x00RRGGBB.
std::vector<uint32_t> leds(const Bytes& rgb) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.push_back(uint32_t(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]));
    return out;
}

Bytes panelImage(lgtest::TestApp& t, int scheme, lg::PanelFit fit, int width, int height) {
    Bytes out(size_t(width) * size_t(height) * 3, 0xAA);
    lg::buildPanelImage(t->palette, scheme, lg::currentDots(t->store), t->settings.xres, t->settings.yres, fit,
                        lg::PanelSize{width, height}, out.data());
    return out;
}

TEST(PanelImage, EveryDotInItsTintPlacedAsTheFitSays) {
    lgtest::TestApp t(lgtest::settings(4, 2));  // levels 0..3; schemes as the preview's
    const uint8_t page[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    std::memcpy(lg::currentDots(t->store), page, 8);
    const uint32_t* tint = t->palette.schemes[2];
    auto dot = [&](int x, int y) { return tint[page[y * 4 + x]]; };

    // The display's size: one LED per dot, in the scheme's colours (red: 255, 51, 51 at the top level).
    std::vector<uint32_t> same = leds(panelImage(t, 2, lg::PanelFit::Scale, 4, 2));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(same[size_t(i)], tint[page[i]]);
    EXPECT_EQ(same[3], 0xFF3333u);

    struct Case {
        lg::PanelFit fit;
        int width, height;
        int k, left, top;  // LEDs per dot, where dot (0, 0) lands
    };
    const Case cases[] = {
        {lg::PanelFit::Scale, 8, 4, 2, 0, 0},   // twice the size: 2 x 2 LEDs a dot
        {lg::PanelFit::Scale, 11, 7, 2, 1, 1},  // odd bars: the larger one right and below
        {lg::PanelFit::Scale, 9, 2, 1, 2, 0},   // only one LED down fits: one each way
        {lg::PanelFit::Center, 8, 4, 1, 2, 1},
        {lg::PanelFit::Scale, 3, 1, 1, 0, 0},   // smaller: the middle kept, the cut larger right
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> got = leds(panelImage(t, 2, c.fit, c.width, c.height));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Dot under this LED, if any; a cut panel starts further into the page.
                const int cutx = c.width < 4 ? (4 - c.width) / 2 : 0, cuty = c.height < 2 ? (2 - c.height) / 2 : 0;
                const int dx = x - c.left, dy = y - c.top;
                const bool inside = dx >= 0 && dy >= 0 && dx < 4 * c.k && dy < 2 * c.k && dx / c.k + cutx < 4 &&
                                    dy / c.k + cuty < 2;
                const uint32_t want = inside ? dot(dx / c.k + cutx, dy / c.k + cuty) : 0;
                EXPECT_EQ(got[size_t(y * c.width + x)], want) << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
    }

    // A dot beyond the levels stays dark rather than reading past the table.
    lg::currentDots(t->store)[0] = 9;
    EXPECT_EQ(leds(panelImage(t, 0, lg::PanelFit::Scale, 4, 2))[0], 0u);
}

// A handshake reply as the firmware writes it.
Bytes reply(int width, int height, uint8_t major, uint8_t minor, uint8_t patch, int packet) {
    Bytes r(lg::ZEDMD_REPLY, 0);
    std::memcpy(r.data(), "ZeDM", 4);
    r[4] = uint8_t(width), r[5] = uint8_t(width >> 8), r[6] = uint8_t(height), r[7] = uint8_t(height >> 8);
    r[8] = major, r[9] = minor, r[10] = patch;
    r[11] = uint8_t(packet), r[12] = uint8_t(packet >> 8);
    r[13] = 7;
    r[57] = 'R';
    std::memcpy(r.data() + 58, "ZeDMDA", 6);
    return r;
}

Bytes cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(ZedmdProtocol, HandshakeReplyIsReadAndCheckedForVersionAndPanel) {
    using R = lg::ZedmdReply;
    struct Case {
        Bytes bytes;
        R result;
    };
    Bytes noMarker = reply(128, 32, 5, 1, 8, 64);
    noMarker[57] = 'X';
    Bytes wrongStart = reply(128, 32, 5, 1, 8, 64);
    wrongStart[0] = 'z';
    const Case cases[] = {
        {reply(128, 32, 5, 1, 8, 64), R::Ok},
        {reply(256, 64, 5, 1, 0, 1920), R::Ok},
        {cut(reply(128, 32, 5, 1, 8, 64), 58), R::Ok},  // without its ack
        {cut(reply(128, 32, 5, 1, 8, 64), 57), R::NotZedmd},
        {noMarker, R::NotZedmd},
        {wrongStart, R::NotZedmd},
        {reply(128, 32, 5, 0, 9, 64), R::TooOld},
        {reply(128, 32, 4, 9, 9, 64), R::TooOld},
        {reply(100, 32, 5, 1, 8, 64), R::BadPanel},   // not 16 zones across
        {reply(128, 30, 5, 1, 8, 64), R::BadPanel},
        {reply(1024, 128, 5, 1, 8, 64), R::BadPanel},  // zones too large for one command
        {reply(128, 32, 5, 1, 8, 48), R::BadPanel},   // packets are multiples of 32
        {reply(128, 32, 5, 1, 8, 1952), R::BadPanel},
    };
    for (const Case& c : cases) {
        lg::ZedmdInfo info;
        EXPECT_EQ(lg::parseZedmdReply(c.bytes.data(), c.bytes.size(), info), c.result)
            << info.width << "x" << info.height << " v" << int(info.version[0]) << "." << int(info.version[1]);
    }
    lg::ZedmdInfo info;
    const Bytes hd = reply(256, 64, 5, 1, 0, 1920);
    ASSERT_EQ(lg::parseZedmdReply(hd.data(), hd.size(), info), R::Ok);
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.packetsize, 1920);
    EXPECT_EQ(info.brightness, 7);
}

TEST(ZedmdProtocol, AcksAreFoundAmongOtherBytes) {
    struct Case {
        std::string bytes;
        lg::ZedmdAck ack;
        size_t used;
    };
    using A = lg::ZedmdAck;
    const Case cases[] = {
        {"ZeDMDA", A::Taken, 6},    {"..ZeDMDAZeDMDF", A::Taken, 8}, {"xZeDMDF", A::Refused, 7},
        {"ZeDMD?", A::Refused, 6},  {"ZeDM", A::Waiting, 0},         {"noise", A::Waiting, 5},
        {"no ZeD", A::Waiting, 3},  {"", A::Waiting, 0},
    };
    for (const Case& c : cases) {
        size_t used = 99;
        EXPECT_EQ(lg::findZedmdAck(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &used), c.ack)
            << c.bytes;
        EXPECT_EQ(used, c.used) << c.bytes;
    }
}

// A transaction taken apart: its commands, each zones command's data inflated.
struct Command {
    uint8_t code;
    bool compressed;
    size_t wiresize;
    Bytes data;
};
std::vector<Command> commandsOf(const uint8_t* bytes, size_t size) {
    std::vector<Command> out;
    EXPECT_EQ(std::memcmp(bytes, "FRAME", 5), 0);
    size_t at = 5;
    while (at < size) {
        EXPECT_EQ(std::memcmp(bytes + at, "ZeDMD", 5), 0) << "at " << at;
        Command c{bytes[at + 5], bytes[at + 8] == 1, size_t(bytes[at + 6] << 8 | bytes[at + 7]), {}};
        const uint8_t* data = bytes + at + 9;
        if (c.compressed) {
            c.data.resize(4096);
            uLongf length = c.data.size();
            EXPECT_EQ(uncompress(c.data.data(), &length, data, c.wiresize), Z_OK);
            c.data.resize(length);
        } else {
            c.data.assign(data, data + c.wiresize);
        }
        at += 9 + c.wiresize;
        out.push_back(c);
    }
    EXPECT_EQ(at, size);
    return out;
}

// The zone entries of a transaction: index (plus 128 for black) and the dots.
std::vector<std::pair<int, std::vector<uint16_t>>> zoneEntries(const std::vector<Command>& commands, int zonedots) {
    std::vector<std::pair<int, std::vector<uint16_t>>> out;
    for (const Command& c : commands) {
        if (c.code != lg::ZEDMD_ZONES_RGB565) continue;
        for (size_t at = 0; at < c.data.size();) {
            const int index = c.data[at++];
            std::vector<uint16_t> dots;
            for (int i = 0; index < 128 && i < zonedots; ++i, at += 2) dots.push_back(uint16_t(c.data[at] | c.data[at + 1] << 8));
            out.emplace_back(index, dots);
        }
    }
    return out;
}

TEST(ZedmdProtocol, FramesSendTheChangedZonesCompressedWhenSmallerThenRender) {
    lg::ZedmdEncoder e;
    ASSERT_TRUE(lg::createZedmdEncoder(e, 128, 32));
    // A page: black left half, a gradient right half (does not compress well), one lit dot.
    Bytes rgb(128 * 32 * 3, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 64; x < 128; ++x) {
            uint8_t* p = &rgb[size_t(y * 128 + x) * 3];
            p[0] = uint8_t(x * 7 + y * 13), p[1] = uint8_t(x * 3 ^ y * 29), p[2] = uint8_t(y * 8 + x);
        }
    rgb[(5 * 128 + 9) * 3] = 255;  // dot (9, 5): zone 1 of row 1 (zone 17)

    const size_t first = lg::encodeZedmdFrame(e, rgb.data(), false);
    ASSERT_GT(first, 0u);
    std::vector<Command> commands = commandsOf(e.out, first);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.back().code, lg::ZEDMD_RENDER);
    EXPECT_EQ(commands.back().wiresize, 0u);
    for (size_t i = 0; i + 1 < commands.size(); ++i) {
        EXPECT_EQ(commands[i].code, lg::ZEDMD_ZONES_RGB565);
        EXPECT_LE(commands[i].data.size(), lg::ZEDMD_ZONES_LIMIT);
        EXPECT_LT(commands[i].wiresize, size_t(1152)) << "the firmware's buffer";
        if (commands[i].compressed) {
            EXPECT_LT(commands[i].wiresize, commands[i].data.size());
        }
    }
    // Every zone once, in order: black ones as their index alone, the others with their dots.
    auto entries = zoneEntries(commands, 32);
    ASSERT_EQ(entries.size(), 128u);
    for (int z = 0; z < 128; ++z) {
        const bool lit = z % 16 >= 8 || z == 17;
        EXPECT_EQ(entries[size_t(z)].first, lit ? z : z + 128) << z;
        if (!lit) continue;
        const int x0 = (z % 16) * 8, y0 = (z / 16) * 4;
        for (int i = 0; i < 32; ++i) {
            const uint8_t* p = &rgb[size_t((y0 + i / 8) * 128 + x0 + i % 8) * 3];
            ASSERT_EQ(entries[size_t(z)].second[size_t(i)], lg::rgb565(p[0], p[1], p[2])) << z << " dot " << i;
        }
    }
    EXPECT_EQ(lg::rgb565(255, 0, 0), 0xF800);  // the dot of zone 17, red in the top five bits
    EXPECT_EQ(entries[17].second[8 + 1], 0xF800);

    // Nothing changed: nothing to send. One dot: its zone alone; cleared again: black.
    EXPECT_EQ(lg::encodeZedmdFrame(e, rgb.data(), false), 0u);
    rgb[(30 * 128 + 127) * 3 + 1] ^= 0x80;
    entries = zoneEntries(commandsOf(e.out, lg::encodeZedmdFrame(e, rgb.data(), false)), 32);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, 127);
    rgb[(5 * 128 + 9) * 3] = 0;
    entries = zoneEntries(commandsOf(e.out, lg::encodeZedmdFrame(e, rgb.data(), false)), 32);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, 17 + 128);
    // After a refusal every zone goes again.
    EXPECT_EQ(zoneEntries(commandsOf(e.out, lg::encodeZedmdFrame(e, rgb.data(), true)), 32).size(), 128u);
    lg::releaseZedmdEncoder(e);
}

TEST(ZedmdProtocol, LargePanelZonesStayWithinOneCommandsLimit) {
    lg::ZedmdEncoder e;
    lg::ZedmdEncoder odd;
    EXPECT_FALSE(lg::createZedmdEncoder(odd, 130, 32));
    ASSERT_TRUE(lg::createZedmdEncoder(e, 256, 64));  // zones of 16 x 8 dots, 256 bytes
    Bytes noise(256 * 64 * 3);
    uint32_t seed = 1;
    for (uint8_t& b : noise) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    const std::vector<Command> commands = commandsOf(e.out, lg::encodeZedmdFrame(e, noise.data(), false));
    size_t zones = 0;
    for (const Command& c : commands) {
        if (c.code != lg::ZEDMD_ZONES_RGB565) continue;
        EXPECT_FALSE(c.compressed) << "noise does not shrink";
        EXPECT_LE(c.data.size(), lg::ZEDMD_ZONES_LIMIT);
        zones += c.data.size() / 257;
    }
    EXPECT_EQ(zones, 128u);
    lg::releaseZedmdEncoder(e);
}

TEST(ZedmdProtocol, ShortCommandsAreFramed) {
    uint8_t out[16];
    const uint8_t level = 9;
    ASSERT_EQ(lg::zedmdCommand(lg::ZEDMD_BRIGHTNESS, &level, 1, out), 15u);
    EXPECT_EQ(Bytes(out, out + 15), (Bytes{'F', 'R', 'A', 'M', 'E', 'Z', 'e', 'D', 'M', 'D', 0x16, 0, 1, 0, 9}));
    ASSERT_EQ(lg::zedmdCommand(lg::ZEDMD_KEEP_ALIVE, nullptr, 0, out), 14u);
    EXPECT_EQ(out[10], 0x0b);
}

TEST(DdpProtocol, PagesSplitIntoPacketsOfWholeDots) {
    struct Case {
        size_t bytes, packets;
    };
    const Case cases[] = {{0, 0}, {3, 1}, {1440, 1}, {1443, 2}, {128 * 32 * 3, 9}, {256 * 64 * 3, 35}};
    for (const Case& c : cases) EXPECT_EQ(lg::ddpPacketCount(c.bytes), c.packets) << c.bytes;

    Bytes page(1443);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 7);
    uint8_t packet[lg::DDP_HEADER + lg::DDP_MAX_DATA];
    ASSERT_EQ(lg::ddpPacket(page.data(), page.size(), 0, 15, packet), 10u + 1440u);
    EXPECT_EQ(Bytes(packet, packet + 10), (Bytes{0x40, 15, 0x0b, 1, 0, 0, 0, 0, 0x05, 0xa0}));
    EXPECT_EQ(Bytes(packet + 10, packet + 1450), Bytes(page.begin(), page.begin() + 1440));
    ASSERT_EQ(lg::ddpPacket(page.data(), page.size(), 1, 1, packet), 13u);
    EXPECT_EQ(Bytes(packet, packet + 10), (Bytes{0x41, 1, 0x0b, 1, 0, 0, 0x05, 0xa0, 0, 3}));
    EXPECT_EQ(lg::nextDdpSequence(0), 1);
    EXPECT_EQ(lg::nextDdpSequence(14), 15);
    EXPECT_EQ(lg::nextDdpSequence(15), 1);
}

}  // namespace
