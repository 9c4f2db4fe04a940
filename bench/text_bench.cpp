// Typing text: a 100-character line drawn and placed on a 128 x 32 page (Terminus 12 in one-bit
// ink; DejaVu Sans 9 in grey levels, blended and Stucki-dithered), and every page of a scroll
// of about 2,000 pages made one after another as a save asks for them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/startup.h"
#include "commands/text.h"
#include "platform/font_freetype.h"

namespace {

// One FreeType font service, made at static initialisation and shared by every benchmark here.
const lg::FontService SYSTEM = lg::freetypeFontService();

// Repeats the 47-character phrase until the line is at least length long, then cuts it to exactly
// length; for 100 that is three copies (141) cut to 100, for 312 seven copies (329) cut to 312.
std::string lineOf(size_t length) {
    const std::string words = "JACKPOT! Replay at 2,500,000 - extra ball lit. ";
    std::string line;
    while (line.size() < length) line += words;
    line.resize(length);
    return line;
}

// Holds the display and the font for one benchmark run; ok is set only once both have opened, and
// callers return before their loop when it is false.
struct Bench {
    lg::Lumagrid app;
    lg::Font font;
    bool ok = false;
    Bench(benchmark::State& state, const char* wanted, bool levels) {
        char error[lg::FONT_ERROR];
        // The font is opened only when the display was created, thanks to the short-circuit.
        if (lg::createLumagrid(app, lg::Settings{}) != lg::StartupResult::Ok ||
            lg::openFont(SYSTEM, wanted, levels, font, error) != lg::FontOpen::Ok) {
            state.SkipWithError("cannot open the font or create the display");
            return;
        }
        ok = true;
    }
    ~Bench() {
        lg::closeFont(font);
        lg::destroyLumagrid(app);
    }
};

// Each pass draws a fresh strip, clears the page and places the strip, so drawing, blending and
// Stucki dithering are all timed, along with the strip's release.
void line(benchmark::State& state, const char* wanted, bool levels) {
    Bench b(state, wanted, levels);
    if (!b.ok) return;
    const std::string text = lineOf(100);
    lg::TextScratch scratch;
    lg::createTextScratch(scratch, 128, 32);
    std::vector<uint8_t> page(128 * 32);
    lg::TextStyle style;
    style.color = 3;
    style.dither = lg::DitherMode::Stucki;
    for (auto _ : state) {
        lg::TextStrip strip;
        lg::drawTextStrip(b.font, text.data(), text.size(), strip);
        std::memset(page.data(), 0, page.size());
        // Placed at x = -100, y = 8, so the strip starts 100 dots left of the page edge and only a
        // middle stretch of the line lands on the 128 dots; the scratch is created once, outside
        // the loop.
        lg::placeTextStrip(b.app.palette, strip, style, -100, 8, page.data(), 128, 32, &scratch);
        benchmark::DoNotOptimize(page.data());
        lg::releaseTextStrip(strip);
    }
    // Counts characters typed, 100 per pass.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    lg::releaseTextScratch(scratch);
}

void BM_TextLine100Terminus12(benchmark::State& state) { line(state, "Terminus:pixelsize=12", false); }
void BM_TextLine100DejaVu9Levels(benchmark::State& state) { line(state, "DejaVu Sans:pixelsize=9", true); }

// 312 characters of 6 dots cross 128 dots in 128 + 1872 - 1 = 1,999 pages.
void BM_TextScroll2000Pages(benchmark::State& state) {
    Bench b(state, "Terminus:pixelsize=12", false);
    if (!b.ok) return;
    lg::TextPlacement placement;
    placement.scroll = lg::Scroll::Left;
    placement.valign = lg::VAlign::Middle;
    lg::TextStyle style;
    style.color = 3;
    int64_t pages = 0;
    for (auto _ : state) {
        lg::TextJob job;
        // The job is begun and ended inside the timed loop, so its setup cost is part of each
        // pass.
        lg::beginTextJob(job, b.app, b.font, {lineOf(312)}, placement, style, 0);
        pages = lg::textJobPages(job);
        // Asks for every page in order, from 0 to pages - 1, as a save does.
        for (int64_t k = 0; k < pages; ++k) benchmark::DoNotOptimize(lg::textJobPage(job, k));
        lg::endTextJob(job);
    }
    // Records the page count of the last job, the same for every pass since the input never
    // changes.
    state.counters["pages"] = double(pages);
    state.SetItemsProcessed(int64_t(state.iterations()) * pages);
}

BENCHMARK(BM_TextLine100Terminus12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLine100DejaVu9Levels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextScroll2000Pages)->Unit(benchmark::kMillisecond);

}  // namespace
