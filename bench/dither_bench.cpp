// ditherIntoPage in each mode at the default display size and at full HD, in dots per
// second. The grid is refilled outside the timing for Stucki, which changes it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "commands/startup.h"
#include "core/luminance.h"

namespace {

// Reads the display width, height and colour count from the benchmark's three arguments, builds
// the display and a luminance grid of that size, then times only the ditherIntoPage call of each
// iteration.
void run(benchmark::State& state, lg::DitherMode mode) {
    lg::Settings settings;
    settings.xres = int32_t(state.range(0));
    settings.yres = int32_t(state.range(1));
    settings.numcolors = uint32_t(state.range(2));
    lg::Lumagrid app;
    if (lg::createLumagrid(app, settings) != lg::StartupResult::Ok) {
        state.SkipWithError("cannot create the display");
        return;
    }
    lg::LuminanceGrid grid;
    lg::createLuminanceGrid(grid, settings.xres, settings.yres);
    const size_t dots = size_t(settings.xres) * size_t(settings.yres);
    // A smooth gradient with noise, like a photograph.
    std::vector<int32_t> source(dots);
    std::mt19937 random(1);
    for (size_t i = 0; i < dots; ++i) {
        const size_t x = i % size_t(settings.xres), y = i / size_t(settings.xres);
        // The two gradient terms each run from 0 to 254, their average plus noise of 0 to 31 minus
        // 16 gives values from -16 to 269, so some dots fall outside 0..255 on both sides.
        source[i] = int32_t((x * 255 / size_t(settings.xres) + y * 255 / size_t(settings.yres)) / 2 + random() % 32) - 16;
    }
    std::vector<uint8_t> page(dots);
    int32_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Copies xres * yres values, so grid.values must hold as many as createLuminanceGrid was
        // given.
        std::memcpy(grid.values, source.data(), dots * sizeof(int32_t));
        state.ResumeTiming();
        // The frame argument cycles 0..63: the 65th call passes 0 again.
        lg::ditherIntoPage(app.palette, grid, mode, frame++ & 63, page.data());
        benchmark::DoNotOptimize(page.data());
    }
    // One item per dot, so the rate reads as dots a second: at 1920 x 1080 each iteration counts
    // 2,073,600.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dots));
    lg::releaseLuminanceGrid(grid);
    lg::destroyLumagrid(app);
}

void BM_DitherNone(benchmark::State& s) { run(s, lg::DitherMode::None); }
void BM_DitherOrdered(benchmark::State& s) { run(s, lg::DitherMode::Ordered); }
void BM_DitherStucki(benchmark::State& s) { run(s, lg::DitherMode::Stucki); }

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"x", "y", "colors"});
    // Four cases, each passed to run as range(0), range(1) and range(2): two colour counts at 128
    // x 32 and two at 1920 x 1080.
    b->Args({128, 32, 4})->Args({128, 32, 16})->Args({1920, 1080, 4})->Args({1920, 1080, 256});
}

}  // namespace

BENCHMARK(BM_DitherNone)->Apply(sizes);
BENCHMARK(BM_DitherOrdered)->Apply(sizes);
BENCHMARK(BM_DitherStucki)->Apply(sizes);
