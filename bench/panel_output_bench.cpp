// Pages a second to a ZeDMD played on a pseudo-terminal (tests/support/fake_zedmd.h), at
// 128 x 32 and 256 x 64, packets of 64 and 1920 bytes, with three kinds of animation:
//   sparkle  a few dots change a page (a blinking star field over a still logo)
//   marquee  a band of text scrolls a dot a page over a still background
//   fullpage every dot changes (a dithered fade, a video)
// Counters: bytes_per_page, what the zones and compression leave of a page; wire_per_page,
// the packets as written (padded to the packet size); baud_pages_per_s, the pages a second
// that leaves at 921600 baud (92160 bytes a second; a pty has no baud rate). The pty measures
// the host's work: encoding, writes, and a wait for every packet's ack.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/palette.h"
#include "display/panel_image.h"
#include "fake_zedmd.h"
#include "formats/zedmd.h"
#include "platform/output_zedmd.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum Content { Sparkle, Marquee, FullPage };

// Page `n` of an animation of levels 0..3 on width x height dots.
void animate(Content content, int n, int width, int height, std::vector<uint8_t>& dots) {
    auto at = [&](int x, int y) -> uint8_t& { return dots[size_t(y) * size_t(width) + size_t(x)]; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t& d = at(x, y);
            switch (content) {
                case Sparkle: {
                    const bool logo = x > width / 4 && x < 3 * width / 4 && y > height / 4 && y < 3 * height / 4;
                    const uint32_t star = uint32_t(x * 7919 + y * 104729);
                    d = logo ? uint8_t(2 + (x / 3 + y / 3) % 2) : (star % 97 == 0 && (star + uint32_t(n)) % 5 == 0 ? 3 : 0);
                    break;
                }
                case Marquee: {
                    const int band = height / 3;
                    const int sx = x + n;
                    const bool glyph = y >= band && y < 2 * band && (sx / 6) % 2 == 0 && ((sx % 6) + (y - band)) % 3 != 0;
                    d = glyph ? 3 : (y == band - 1 || y == 2 * band ? 1 : 0);
                    break;
                }
                case FullPage: d = uint8_t(((x ^ y) + n + ((x * y + n) >> 2)) % 4); break;
            }
        }
    }
}

void zedmdPages(benchmark::State& state) {
    const int width = int(state.range(0)), height = width / 4;
    const Content content = Content(state.range(1));
    lgtest::FakeZedmdConfig config;
    config.width = width;
    config.height = height;
    config.packetsize = int(state.range(2));
    config.keepframes = false;
    lgtest::FakeZedmd device(config);

    lg::Settings settings;
    settings.xres = width;
    settings.yres = height;
    lg::Palette palette;
    lg::createPalette(palette, settings);
    lg::OutputSettings output;
    output.kind = lg::OutputKind::Zedmd;
    std::snprintf(output.target, sizeof output.target, "%s", device.port().c_str());
    const lg::OutputService zedmd = lg::zedmdOutput();
    void* handle = nullptr;
    lg::PanelSize panel;
    char why[lg::OUTPUT_WHY] = {};
    if (!device.ok() || !zedmd.open(zedmd.user, output, width, height, &handle, &panel, why)) {
        state.SkipWithError(why);
        return;
    }
    // Pages made before the clock runs: 64 of them, sent round and round.
    std::vector<Bytes> pages(64, Bytes(size_t(width) * size_t(height) * 3));
    std::vector<uint8_t> dots(size_t(width) * size_t(height));
    for (int n = 0; n < 64; ++n) {
        animate(content, n, width, height, dots);
        lg::buildPanelImage(palette, 1, dots.data(), width, height, lg::PanelFit::Scale, panel, pages[size_t(n)].data());
    }
    const size_t wireBefore = device.bytesAfterHandshake();
    int64_t sent = 0;
    for (auto _ : state) {
        if (!zedmd.send(handle, pages[size_t(sent % 64)].data(), why)) {
            state.SkipWithError(why);
            break;
        }
        ++sent;
    }
    device.waitForFrames(size_t(sent), 5000);
    const double wire = double(device.bytesAfterHandshake() - wireBefore) / double(sent ? sent : 1);
    // The transaction's own bytes, without the packets' padding: one more page, measured.
    lg::ZedmdEncoder encoder;
    lg::createZedmdEncoder(encoder, width, height);
    double bytes = 0;
    for (int n = 0; n <= 64; ++n) {
        const size_t size = lg::encodeZedmdFrame(encoder, pages[size_t(n % 64)].data(), false);
        if (n > 0) bytes += double(size);  // the first sends every zone
    }
    lg::releaseZedmdEncoder(encoder);
    state.SetItemsProcessed(sent);
    state.counters["bytes_per_page"] = bytes / 64;
    state.counters["wire_per_page"] = wire;
    state.counters["baud_pages_per_s"] = 92160.0 / wire;
    zedmd.close(handle);
    lg::releasePalette(palette);
}

void contents(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "content", "packet"});
    for (int64_t width : {128, 256})
        for (int64_t content : {Sparkle, Marquee, FullPage})
            for (int64_t packet : {64, 1920}) b->Args({width, content, packet});
}

BENCHMARK(zedmdPages)->Apply(contents)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
