// Animated GIF output, encoded by giflib: one logical screen that every frame covers whole,
// one global colour table, colour indices and a delay per frame, and the NETSCAPE2.0 block
// that loops the animation for ever. Frames are written as they come, so memory does not
// grow with their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "formats/png.h"  // ByteSink

namespace lg {

constexpr int32_t GIF_MAX_SIDE = 65535;  // the screen descriptor's 16-bit sides
constexpr int GIF_MAX_COLORS = 256;
constexpr uint32_t GIF_MAX_DELAY = 65535;  // hundredths of a second, 16 bits

// giflib writes through the encoder's address: it stays where it is from beginGif to endGif.
struct GifEncoder {
    void* file = nullptr;  // giflib's GifFileType
    ByteSink sink = nullptr;
    void* user = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool failed = false;
    std::vector<uint8_t> line;  // giflib masks the row it is handed in place, so it gets a copy
};

// Starts a GIF of width x height pixels (1 to GIF_MAX_SIDE each) whose bytes go to sink.
// colors: the global colour table, count entries 0x00RRGGBB (1 to 256; the table is padded
// to a power of two with the last colour). False (nothing held) for a side or a count out of
// range, or when giflib fails.
bool beginGif(GifEncoder& gif, int32_t width, int32_t height, const uint32_t* colors, int count, ByteSink sink,
              void* user);

// Appends a frame covering the screen: width x height indices, rows stride bytes apart, each
// below the table's count; shown for delaycs hundredths of a second (at most GIF_MAX_DELAY).
// False once any step of the file has failed.
bool addGifFrame(GifEncoder& gif, const uint8_t* indices, size_t stride, uint32_t delaycs);

// Writes the trailer and frees giflib's state; false when any step failed. gif is empty
// afterwards.
bool endGif(GifEncoder& gif);

// How many pixels of each 0x00RRGGBB colour pictures hold.
using ColorCounts = std::unordered_map<uint32_t, uint64_t>;
void countColors(const uint32_t* pixels, int32_t width, int32_t height, size_t stride, ColorCounts& counts);

// Counted colours as a table of at most 256 entries. With 256 colours or fewer every colour
// has an entry of its own (exact). With more, the 256 most frequent keep theirs (ties: the
// lower value first) and every other colour takes the entry nearest to it (the smallest sum
// of squared red, green and blue differences; ties: the more frequent).
struct GifColorTable {
    std::vector<uint32_t> colors;                 // the table, most frequent first
    std::unordered_map<uint32_t, uint8_t> entry;  // the entry of every colour counted
    bool exact = true;
};
void buildColorTable(const ColorCounts& counts, GifColorTable& table);

// The entry of every pixel; a colour that was not counted takes entry 0.
void indexPixels(const GifColorTable& table, const uint32_t* pixels, int32_t width, int32_t height, size_t stride,
                 uint8_t* indices);

}  // namespace lg
