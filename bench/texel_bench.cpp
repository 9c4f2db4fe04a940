// The texel image of one page against a plain memset of the same buffer, the bound for
// a pass that writes every texel; and a pass of the preview while a disc is dragged.
#include <benchmark/benchmark.h>

#include <cstring>

#include "commands/startup.h"
#include "display/preview.h"
#include "display/texel_image.h"
#include "display/title.h"
#include "pages/page_store.h"

namespace {

struct BenchApp {
    lg::Lumagrid app;
    BenchApp(int xres, int yres) {
        lg::Settings s;
        s.xres = xres;
        s.yres = yres;
        lg::createLumagrid(app, s);
        uint8_t* dots = lg::currentDots(app.store);
        for (size_t i = 0; i < app.store.pagesize; ++i) dots[i] = uint8_t((i * 7 + i / 13) % 4);
    }
    ~BenchApp() { lg::destroyLumagrid(app); }
};

void BM_TexelBuild(benchmark::State& state) {
    BenchApp b(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        lg::buildTexelImage(b.app.image, b.app.palette, b.app.editor, lg::currentDots(b.app.store));
        benchmark::DoNotOptimize(b.app.image.texels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.app.store.pagesize) * 64);
}

void BM_TexelMemset(benchmark::State& state) {
    BenchApp b(int(state.range(0)), int(state.range(1)));
    const size_t bytes = b.app.store.pagesize * 64;
    int value = 0;
    for (auto _ : state) {
        std::memset(b.app.image.texels, value++ & 0xFF, bytes);
        benchmark::DoNotOptimize(b.app.image.texels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// A disc dragged: every pass plots the disc to its new end over a copy of the page and
// rebuilds the texels, with the onion skin on (the worst a pass of the preview does).
void BM_PreviewDiscDrag(benchmark::State& state) {
    BenchApp b(int(state.range(0)), int(state.range(1)));
    lg::Lumagrid& app = b.app;
    lg::advancePage(app.store);
    lg::previousPage(app.store);
    app.drawing.onionskin = true;
    app.drawing.drag = lg::ToolDrag{true, lg::Tool::Disc, 2, 2};
    int step = 0;
    for (auto _ : state) {
        app.editor.cursorx = 3 + step % (app.settings.xres - 3);
        app.editor.cursory = 3 + step % (app.settings.yres - 3);
        ++step;
        benchmark::DoNotOptimize(lg::buildPreview(app.image, app.palette, app.editor, app.store, app.drawing));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_TexelBuild)->Args({128, 32})->Args({256, 64});
BENCHMARK(BM_PreviewDiscDrag)->Args({128, 32})->Args({256, 64});
BENCHMARK(BM_TexelMemset)->Args({128, 32})->Args({256, 64});

}  // namespace
