// The resampler fitting one full-HD frame onto 128 x 32 dots in each mode, and the same
// frame at the display's size dot for dot, in source pixels per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/resample.h"

namespace {

// Builds a w x h frame from range(0) and range(1), sets up a resampler from that size onto 128 x
// 32 dots, and times only resampleImage; filling the frame, setup and release stay outside the
// timed loop.
void run(benchmark::State& state, lg::FitMode mode, lg::PixelAlpha alpha) {
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    std::vector<uint32_t> frame(size_t(w) * size_t(h));
    std::mt19937 random(1);
    // Seed 1 gives the same frame on every run; with PixelAlpha::Marker the high byte of each
    // pixel is cleared, otherwise all 32 bits stay random.
    for (uint32_t& p : frame) p = random() & (alpha == lg::PixelAlpha::Marker ? 0x00FFFFFFu : 0xFFFFFFFFu);
    lg::Resampler r;
    // A failed setup reports an error and leaves before any timing.
    if (!lg::createResampler(r, mode, w, h, 128, 32, alpha)) {
        state.SkipWithError("cannot set up the resampler");
        return;
    }
    std::vector<uint32_t> out(128 * 32);
    for (auto _ : state) {
        // The frame is packed without padding, so its row stride is w pixels.
        lg::resampleImage(r, frame.data(), size_t(w), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    lg::releaseResampler(r);
    // Counts source pixels, e.g. 1920 x 1080 = 2,073,600 per iteration, so the rate reads in
    // source pixels per second.
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

void BM_Cover(benchmark::State& s) { run(s, lg::FitMode::Cover, lg::PixelAlpha::Ignored); }
void BM_Contain(benchmark::State& s) { run(s, lg::FitMode::Contain, lg::PixelAlpha::Ignored); }
void BM_Stretch(benchmark::State& s) { run(s, lg::FitMode::Stretch, lg::PixelAlpha::Ignored); }
void BM_StretchMarked(benchmark::State& s) { run(s, lg::FitMode::Stretch, lg::PixelAlpha::Marker); }
void BM_DotForDot(benchmark::State& s) { run(s, lg::FitMode::None, lg::PixelAlpha::Ignored); }

BENCHMARK(BM_Cover)->Args({1920, 1080});
BENCHMARK(BM_Contain)->Args({1920, 1080});
BENCHMARK(BM_Stretch)->Args({1920, 1080})->Args({640, 360});
BENCHMARK(BM_StretchMarked)->Args({1920, 1080});
BENCHMARK(BM_DotForDot)->Args({128, 32});

}  // namespace
