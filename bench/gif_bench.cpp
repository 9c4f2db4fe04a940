// Reading and decoding GIF files: our reader (readGifMemory, then composeNextFrame for every
// frame onto one canvas) against giflib's DGifSlurp on the same bytes in memory.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "formats/gif.h"
#include "gif_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A GIF with one 256-entry global table; frames are encoded as other encoders do.
struct GifWriter {
    // The file's bytes so far, header first, and each frame appended in call order.
    Bytes b;
    GifWriter(uint32_t width, uint32_t height, std::vector<uint32_t> palette) {
        // Pads the palette with zero entries up to 256, so a smaller palette still fills the one
        // global table.
        palette.resize(256, 0);
        b = lgtest::gifHeader(width, height, 0xF7, palette);
    }
    // A negative delay writes the frame with no control block before it. When interlaced, rows are
    // reordered into pass order first.
    void frame(uint32_t width, uint32_t height, const Bytes& pixels, bool interlaced, int delay) {
        if (delay >= 0) lgtest::gifControl(b, 0x04, uint32_t(delay), 0);
        Bytes ordered = pixels;
        if (interlaced) {
            ordered.clear();
            for (const lg::RowPass& p : lg::INTERLACED_PASSES)
                for (uint32_t y = p.first; y < height; y += p.step)
                    ordered.insert(ordered.end(), pixels.begin() + long(y * width), pixels.begin() + long((y + 1) * width));
        }
        // The packed byte flags the image as interlaced only when its rows were reordered above.
        lgtest::gifImage(b, {.width = width, .height = height, .packed = uint8_t(interlaced ? 0x40 : 0x00),
                             .pixels = ordered, .greedy = true});
    }
    Bytes finish() {
        // The trailer byte ends the file. The bytes are returned by value.
        b.push_back(0x3B);
        return b;
    }
};

// A 6 x 7 x 6 colour cube, as photo GIFs often use.
std::vector<uint32_t> cubePalette() {
    std::vector<uint32_t> p;
    // 6 * 7 * 6 gives 252 entries, at index (r * 7 + g) * 6 + b. Red and blue step by 51 up to
    // 255, and green by 42 up to 252.
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 7; ++g)
            for (uint32_t b = 0; b < 6; ++b) p.push_back((r * 51) << 16 | (g * 42) << 8 | (b * 51));
    return p;
}

// Smooth shapes with grain, ordered-dithered onto the cube: compresses like a photograph.
Bytes photoPixels(uint32_t width, uint32_t height) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // A fixed seed, so every run builds the same file and the same sizes.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> grain(-12, 12);
    Bytes px(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double r = 128 + 100 * std::sin(6 * u + 3 * v) + grain(rng);
            const double g = 120 + 90 * std::cos(4 * v - 5 * u * v) + grain(rng);
            const double b = 110 + 100 * std::sin(9 * u * u + 2 * v) + grain(rng);
            // The Bayer cell, 0 to 15, becomes an offset from about -0.47 to 0.47, added before
            // rounding.
            const double t = (bayer[y & 3][x & 3] + 0.5) / 16 - 0.5;
            auto level = [&](double c, int levels) {
                // For c = 200 and 6 levels: 200 * 5 / 255 = 3.92, plus an offset of 0.1 gives
                // 4.02, which rounds to level 4.
                const double s = std::clamp(c, 0.0, 255.0) * (levels - 1) / 255 + t;
                return uint32_t(std::clamp(std::lround(s), 0L, long(levels - 1)));
            };
            // Uses the same index order as cubePalette.
            px[size_t(y) * width + x] = uint8_t((level(r, 6) * 7 + level(g, 7)) * 6 + level(b, 6));
        }
    return px;
}

// 128 x 32, 200 frames: a scrolling banner of blocky letters over a moving gradient.
Bytes dmdAnimation() {
    std::vector<uint32_t> palette;
    // 16 entries, with red i * 17 up to 255, green i * 9 up to 135 and no blue. GifWriter pads the
    // rest of the table.
    for (uint32_t i = 0; i < 16; ++i) palette.push_back((i * 17) << 16 | (i * 9) << 8);
    GifWriter w(128, 32, palette);
    for (int f = 0; f < 200; ++f) {
        Bytes px(128 * 32);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 128; ++x) {
                // Moves the banner two dots left each frame.
                const uint32_t sx = x + uint32_t(f) * 2;
                // Letters fill rows 8..23. Every fifth 4-dot column is a gap, and cells where
                // (column * 7 + row / 4) % 3 is 0 stay empty, giving blocks.
                const bool letter = y >= 8 && y < 24 && ((sx / 4) % 5 != 4) && (((sx / 4) * 7 + y / 4) % 3 != 0);
                // The background uses indices 0..5 in diagonal bands 16 dots wide that shift one
                // dot a frame; letters use index 15.
                px[y * 128 + x] = letter ? 15 : uint8_t(((x + y + uint32_t(f)) / 16) % 6);
            }
        w.frame(128, 32, px, false, 4);
    }
    return w.finish();
}

// One frame with no control block before it.
Bytes photo(uint32_t width, uint32_t height, bool interlaced) {
    GifWriter w(width, height, cubePalette());
    w.frame(width, height, photoPixels(width, height), interlaced, -1);
    return w.finish();
}

const Bytes& testFile(int which) {
    // Built once, on the first call, and kept for the process; the order matches FILE_NAMES.
    static const Bytes files[] = {dmdAnimation(), photo(1920, 1080, false), photo(640, 480, true)};
    return files[which];
}
const char* const FILE_NAMES[] = {"dmd_128x32x200", "photo_1920x1080", "interlaced_640x480"};

// ---- The two readers ---------------------------------------------------------------------------

// Heap bytes in use (small blocks and mapped ones), for what a reader holds once it is done.
int64_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    // Counts allocated small blocks plus mmap-ed blocks as glibc's mallinfo2 reports them.
    return int64_t(m.uordblks) + int64_t(m.hblkhd);
}

// The last frame as giflib decodes it, in 0x00RRGGBB (the test files have full, opaque frames).
std::vector<uint32_t> giflibLastFrame(const Bytes& file);

// A first read only sizes the canvas. An untimed full decode measures the memory held, then each
// iteration reads, composes every frame and releases.
void BM_LumagridGif(benchmark::State& state) {
    const Bytes& file = testFile(int(state.range(0)));
    state.SetLabel(FILE_NAMES[state.range(0)]);
    lg::GifAnimation gif;
    lg::readGifMemory(file.data(), file.size(), gif);
    std::vector<uint32_t> canvas(size_t(gif.screenwidth) * gif.screenheight);
    lg::releaseGif(gif);
    // Held after every frame is composed, canvas not counted: the file, the frame records
    // and one frame's buffers.
    const int64_t before = heapInUse();
    lg::readGifMemory(file.data(), file.size(), gif);
    while (lg::composeNextFrame(gif, canvas.data())) {
    }
    state.counters["held_KiB"] = double(heapInUse() - before) / 1024;
    lg::releaseGif(gif);
    uint32_t frames = 0;
    for (auto _ : state) {
        lg::readGifMemory(file.data(), file.size(), gif);
        // Read before composing, as the frame count of this file.
        frames = gif.framecount;
        while (lg::composeNextFrame(gif, canvas.data())) {
        }
        lg::releaseGif(gif);
        benchmark::DoNotOptimize(canvas.data());
    }
    // After the loop the canvas holds the last composed frame. If giflib fails, its empty result
    // also counts as a disagreement.
    if (canvas != giflibLastFrame(file)) state.SkipWithError("the two readers disagree");
    state.counters["frames"] = frames;
    state.counters["file_KiB"] = double(file.size()) / 1024;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// The read cursor giflib's callback advances through one file in memory.
struct MemorySource {
    const Bytes* file;
    size_t pos;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<MemorySource*>(gif->UserData);
    // Copies fewer bytes at the end: with 10 bytes left and n = 256 it copies and returns 10, then
    // 0 after that.
    const size_t count = std::min(size_t(n), src->file->size() - src->pos);
    std::memcpy(out, src->file->data() + src->pos, count);
    src->pos += count;
    return int(count);
}

std::vector<uint32_t> giflibLastFrame(const Bytes& file) {
    MemorySource src{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, readFromMemory, &error);
    std::vector<uint32_t> rgb;
    if (gif && DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[gif->ImageCount - 1];
        // A frame's own colour table is preferred over the global one.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const size_t n = size_t(image.ImageDesc.Width) * size_t(image.ImageDesc.Height);
        for (size_t i = 0; i < n; ++i) {
            const GifColorType c = map->Colors[image.RasterBits[i]];
            rgb.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
        }
    }
    if (gif) DGifCloseFile(gif, &error);
    return rgb;
}

// The first decode is untimed and only measures memory; then each iteration opens, slurps and
// closes the file.
void BM_Giflib(benchmark::State& state) {
    const Bytes& file = testFile(int(state.range(0)));
    state.SetLabel(FILE_NAMES[state.range(0)]);
    int frames = 0;
    {
        // Held after DGifSlurp: every frame's raster.
        const int64_t before = heapInUse();
        MemorySource src{&file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&src, readFromMemory, &error);
        // Measured before DGifCloseFile, so it counts what the slurp still holds.
        if (gif && DGifSlurp(gif) == GIF_OK) state.counters["held_KiB"] = double(heapInUse() - before) / 1024;
        if (gif) DGifCloseFile(gif, &error);
    }
    for (auto _ : state) {
        MemorySource src{&file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&src, readFromMemory, &error);
        // On failure it reports the error, closes what was opened and stops the run.
        if (!gif || DGifSlurp(gif) != GIF_OK) {
            state.SkipWithError("giflib could not read the file");
            if (gif) DGifCloseFile(gif, &error);
            break;
        }
        frames = gif->ImageCount;
        // Keeps the slurp from being optimised away by using the first frame's raster.
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    state.counters["frames"] = frames;
    state.counters["file_KiB"] = double(file.size()) / 1024;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// Arguments 0 to 2 select the three test files in testFile's order.
BENCHMARK(BM_LumagridGif)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
