/*
 * Writes an animated GIF through giflib and turns 0x00RRGGBB pictures into the colour table and
 * indices it takes. beginGif opens giflib with writeBytes as its output, so each byte giflib
 * produces reaches the caller's sink through the encoder stored as UserData. It then writes the
 * screen descriptor, the global table and the loop block; each addGifFrame appends one full-screen
 * frame, and endGif writes the trailer and resets the encoder. countColors fills a ColorCounts
 * from one or more pictures, buildColorTable turns it into the table for beginGif, and indexPixels
 * maps pixels to entries for addGifFrame.
 */
#include "formats/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace lg {
namespace {

int writeBytes(GifFileType* file, const GifByteType* bytes, int size) {
    // UserData is the encoder handed to EGifOpen, so sink and user are read at each write;
    // returning size tells giflib every byte was taken.
    auto* gif = static_cast<GifEncoder*>(file->UserData);
    gif->sink(gif->user, bytes, size_t(size));
    return size;
}

GifFileType* fileOf(GifEncoder& gif) { return static_cast<GifFileType*>(gif.file); }

// A colour map of count colours padded with the last one to the power of two giflib needs;
// null for a count out of range or without memory.
ColorMapObject* colorMap(const uint32_t* colors, int count) {
    if (!colors || count < 1 || count > GIF_MAX_COLORS) return nullptr;
    // Sizes start at 2, so count 1 gives 2 entries; count 5 gives 8, with entries 5 to 7 repeating
    // colour 4.
    int size = 2;
    while (size < count) size *= 2;
    GifColorType entries[GIF_MAX_COLORS];
    for (int i = 0; i < size; ++i) {
        const uint32_t c = colors[i < count ? i : count - 1];
        entries[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    return GifMakeMapObject(size, entries);
}

constexpr size_t CACHE_SLOTS = 1024;
// The top 10 bits of the 32-bit product pick one of the 1024 slots.
size_t cacheSlot(uint32_t color) { return (color * 0x9E3779B1u) >> 22; }

uint32_t distance(uint32_t a, uint32_t b) {
    uint32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Only the three low bytes are compared; each squared difference is at most 65025, so the
        // sum fits easily.
        const int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
        sum += uint32_t(d * d);
    }
    return sum;
}

}  // namespace

bool beginGif(GifEncoder& gif, int32_t width, int32_t height, const uint32_t* colors, int count, ByteSink sink,
              void* user) {
    // Closing first means a failure below leaves the encoder empty, as endGif resets it.
    endGif(gif);
    if (width < 1 || height < 1 || width > GIF_MAX_SIDE || height > GIF_MAX_SIDE) return false;
    ColorMapObject* map = colorMap(colors, count);
    if (!map) return false;

    int error = 0;
    GifFileType* file = EGifOpen(&gif, writeBytes, &error);
    if (!file) {
        GifFreeMapObject(map);
        return false;
    }
    gif.file = file;
    gif.sink = sink;
    gif.user = user;
    gif.line.assign(size_t(width), 0);
    gif.width = width;
    gif.height = height;
    gif.failed = false;
    EGifSetGifVersion(file, true);  // GIF89a: the delays and the loop block need it
    // The map is freed on success and failure alike; ok carries any failure into the loop block
    // below.
    bool ok = EGifPutScreenDesc(file, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Application extension NETSCAPE2.0, sub-block 1: loop count 0, for ever.
    const GifByteType loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(file, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(file, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(file) == GIF_OK;
    if (!ok) {
        endGif(gif);
        return false;
    }
    return true;
}

bool addGifFrame(GifEncoder& gif, const uint8_t* indices, size_t stride, uint32_t delaycs) {
    GifFileType* file = fileOf(gif);
    if (!file || gif.failed) return false;

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    // Delays above 16 bits are clamped, e.g. 70000 becomes 65535.
    control.DelayTime = int(std::min(delaycs, GIF_MAX_DELAY));
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    bool ok = EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, gif.width, gif.height, false, nullptr) == GIF_OK;
    GifPixelType* line = gif.line.data();
    // The first failed row stops the frame, and failed then makes every later addGifFrame return
    // false.
    for (int32_t y = 0; ok && y < gif.height; ++y) {
        std::memcpy(line, indices + size_t(y) * stride, size_t(gif.width));
        ok = EGifPutLine(file, line, gif.width) == GIF_OK;
    }
    gif.failed = !ok;
    return ok;
}

bool endGif(GifEncoder& gif) {
    GifFileType* file = fileOf(gif);
    bool ok = false;
    if (file) {
        int error = 0;
        // The encoder is reset whatever happens; success needs both a good close and no failed
        // frame before it.
        ok = EGifCloseFile(file, &error) == GIF_OK && !gif.failed;
    }
    gif = GifEncoder{};
    return ok;
}

void countColors(const uint32_t* pixels, int32_t width, int32_t height, size_t stride, ColorCounts& counts) {
    // A picture has few colours, repeated in patterns: a small cache in front of the map
    // takes most pixels, and hands its counts on when a colour takes its slot.
    struct Slot {
        uint32_t color;
        uint64_t count;  // 0: empty
    };
    Slot cache[CACHE_SLOTS] = {};
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            Slot& slot = cache[cacheSlot(row[x])];
            // A count of 0 marks an empty slot, so colour 0 needs no special value.
            if (slot.count && slot.color == row[x]) {
                ++slot.count;
                continue;
            }
            // A colour evicted from its slot has its run added to the map; e.g. A, B, A in one
            // slot adds 1 for A, then 1 for B, and the last A is flushed after the loop.
            if (slot.count) counts[slot.color] += slot.count;
            slot = Slot{row[x], 1};
        }
    }
    for (const Slot& slot : cache) {
        if (slot.count) counts[slot.color] += slot.count;
    }
}

void buildColorTable(const ColorCounts& counts, GifColorTable& table) {
    std::vector<std::pair<uint32_t, uint64_t>> byCount(counts.begin(), counts.end());
    // Descending count, ties by lower colour value, so the table does not depend on the map's
    // order.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    const size_t kept = std::min<size_t>(byCount.size(), GIF_MAX_COLORS);
    table.colors.clear();
    table.entry.clear();
    for (size_t i = 0; i < kept; ++i) {
        table.colors.push_back(byCount[i].first);
        table.entry[byCount[i].first] = uint8_t(i);
    }
    // No counted colours still yields a one-entry table, so beginGif gets a count of 1.
    if (table.colors.empty()) table.colors.push_back(0);
    table.exact = byCount.size() <= kept;
    for (size_t i = kept; i < byCount.size(); ++i) {
        const uint32_t c = byCount[i].first;
        size_t best = 0;
        // The strict comparison keeps the earlier, more frequent entry on equal distances.
        for (size_t k = 1; k < kept; ++k) {
            if (distance(c, table.colors[k]) < distance(c, table.colors[best])) best = k;
        }
        table.entry[c] = uint8_t(best);
    }
}

void indexPixels(const GifColorTable& table, const uint32_t* pixels, int32_t width, int32_t height, size_t stride,
                 uint8_t* indices) {
    struct Slot {
        uint32_t color;
        uint8_t entry;
        bool used;
    };
    Slot cache[CACHE_SLOTS] = {};
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * stride;
        // Indices are packed width bytes per row, while pixels use the caller's stride.
        uint8_t* out = indices + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            Slot& slot = cache[cacheSlot(row[x])];
            // The used flag tells an empty slot from one holding colour 0; uncounted colours are
            // cached with entry 0.
            if (!slot.used || slot.color != row[x]) {
                const auto found = table.entry.find(row[x]);
                slot = Slot{row[x], found == table.entry.end() ? uint8_t(0) : found->second, true};
            }
            out[x] = slot.entry;
        }
    }
}

}  // namespace lg
