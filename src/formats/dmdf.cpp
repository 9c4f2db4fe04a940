/*
 * Converts between palette colours and DMDF level bytes, places glyph cells on a page, and builds
 * and checks the 14-byte header. readDmdfSheet chains these steps: it checks the header, computes
 * one luminance per possible byte value, then streams each glyph record's bytes into grid cells.
 */
#include "formats/dmdf.h"

#include <cstring>

#include "core/palette.h"

namespace lg {

uint8_t dmdfLevel(const Palette& palette, bool stencilmode, uint32_t index) {
    if (stencilmode && index == palette.stencilcolor) return DMDF_TRANSPARENT;
    // A brightness of 50 gives 50 * 4 / 100 = 2, and 100 gives 4.
    return uint8_t(palette.brightness[index] * 4 / 100);
}

int32_t dmdfLevelLuminance(const Palette& palette, uint32_t level) {
    if (level == DMDF_TRANSPARENT) return int32_t(levelLuminance(palette, palette.stencilcolor));
    return int32_t(level * 255 / 4);
}

int64_t dmdfCellDot(int32_t xres, int32_t g, int32_t r, int32_t k, int32_t w, int32_t h) {
    const int64_t s = int64_t(w) * g;
    // Cells sit w dots apart along one strip: s / xres is the band and s % xres the column where
    // the cell starts. With xres 100, w 8, h 10 and glyph 13, s = 104, so band 1 and column 4, and
    // dot k of row r lands at (10 + r) * 100 + 4 + k.
    return (s / xres * h + r) * xres + s % xres + k;
}

void buildDmdfHeader(uint8_t width, uint8_t height, uint8_t header[DMDF_HEADER_SIZE]) {
    std::memcpy(header, DMDF_MAGIC, sizeof DMDF_MAGIC);
    header[8] = width;
    header[9] = 0;
    header[10] = height;
    header[11] = 0;
    header[12] = 94;
    header[13] = 0;
}

bool readDmdfHeader(ByteReader& reader, DmdfHeader& header) {
    uint8_t bytes[DMDF_HEADER_SIZE];
    if (!readExactly(reader, bytes, sizeof bytes)) return false;
    // Only the first DMDF_MAGIC_CHECKED bytes are compared, and bytes 9, 11, 12 and 13 are not
    // examined.
    if (std::memcmp(bytes, DMDF_MAGIC, DMDF_MAGIC_CHECKED) != 0 || bytes[8] == 0 || bytes[10] == 0) return false;
    header.width = bytes[8];
    header.height = bytes[10];
    return true;
}

int32_t readDmdfGlyphWidth(ByteReader& reader) {
    const int width = readByte(reader);
    // The second head byte is consumed so that the level bytes come next. A missing width byte
    // yields 0, so no level bytes are read for that glyph.
    readByte(reader);
    return width < 0 ? 0 : width;
}

void readDmdfLevels(ByteReader& reader, uint8_t* levels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int c = readByte(reader);
        levels[i] = c < 0 ? 0 : uint8_t(c);
    }
}

bool readDmdfSheet(const Palette& palette, ByteReader& reader, LuminanceGrid& grid) {
    DmdfHeader header;
    if (!readDmdfHeader(reader, header)) return false;
    int32_t luminance[256];
    // The table covers all 256 byte values, so any level byte, including 5, 6 or larger, can index
    // it directly.
    for (uint32_t level = 0; level < 256; ++level) luminance[level] = dmdfLevelLuminance(palette, level);
    const int64_t dots = int64_t(grid.xres) * grid.yres;
    for (int32_t g = 0; g < DMDF_GLYPHS; ++g) {
        const int32_t gw = readDmdfGlyphWidth(reader);
        // The number of rows comes from the header's height, while the placement uses the header's
        // width through dmdfCellDot. A record narrower than the cell therefore leaves the right
        // part of the cell untouched.
        for (int32_t r = 0; r < header.height && gw > 0; ++r) {
            for (int32_t k = 0; k < gw; ++k) {
                const int c = readByte(reader);
                const int64_t index = dmdfCellDot(grid.xres, g, r, k, header.width, header.height);
                // A dot past the page is dropped, but its byte is still consumed, which keeps the
                // stream aligned with the next record.
                if (index < dots) grid.values[index] = luminance[c < 0 ? 0 : c];
            }
        }
    }
    return true;
}

}  // namespace lg
