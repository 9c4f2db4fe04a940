// DMDF dot-matrix fonts: the layout, the level conversions and the placement of glyph cells
// on a page, shared by the font exports and both font readers.
//
// Layout (every field one byte):
//   header   0  8  magic "FPDMDFNT"
//            8  1  cell width w        9  1  0
//           10  1  cell height h      11  1  0
//           12  1  94                 13  1  0
//   then DMDF_GLYPHS records:
//            0  1  glyph width gw      1  1  0 (ignored)
//            2  gw*h level bytes, h rows of gw, top row first (none when gw is 0)
//   Level bytes: 0..4 quarters of full brightness, 7 a transparent dot.
#pragma once

#include <cstdint>

#include "core/lumagrid.h"
#include "core/luminance.h"
#include "formats/byte_reader.h"

namespace lg {

constexpr uint8_t DMDF_MAGIC[8] = {'F', 'P', 'D', 'M', 'D', 'F', 'N', 'T'};
constexpr size_t DMDF_MAGIC_CHECKED = 5;  // readers compare only the first five bytes
constexpr size_t DMDF_HEADER_SIZE = 14;
constexpr int32_t DMDF_GLYPHS = 95;
constexpr uint8_t DMDF_TRANSPARENT = 7;
constexpr int32_t DMDF_MAX_CELL = 255;  // the size fields are one byte

// The level byte of a colour index: DMDF_TRANSPARENT for the stencil colour while stencil
// mode is on, else floor(percent * 4 / 100).
uint8_t dmdfLevel(const Palette& palette, bool stencilmode, uint32_t index);

// The luminance of a level byte: the stencil colour's for DMDF_TRANSPARENT, else
// floor(level * 255 / 4) (so 5 and 6 lie above 255).
int32_t dmdfLevelLuminance(const Palette& palette, uint32_t level);

// Page dot index of dot k of row r of glyph g when the cells (w x h) of a font run as one
// strip xres dots wide, band after band. A cell may straddle the right edge (the index runs
// into the next dot row); an index of xres * yres or more lies outside the page.
int64_t dmdfCellDot(int32_t xres, int32_t g, int32_t r, int32_t k, int32_t w, int32_t h);

// The 14-byte header. Fills a 14-byte buffer.
void buildDmdfHeader(uint8_t width, uint8_t height, uint8_t header[DMDF_HEADER_SIZE]);

struct DmdfHeader {
    int32_t width = 0;   // cell width w
    int32_t height = 0;  // cell height h
};

// Reads the header: false when the file ends inside it, its first five bytes are not the
// magic's, or the cell width or height is 0.
bool readDmdfHeader(ByteReader& reader, DmdfHeader& header);

// Reads the two head bytes of the next glyph record and gives its width gw; the level bytes
// (gw * header height) follow. Head bytes missing at the end of the file count as 0.
int32_t readDmdfGlyphWidth(ByteReader& reader);

// Reads count level bytes; those missing at the end of the file count as level 0.
void readDmdfLevels(ByteReader& reader, uint8_t* levels, size_t count);

// Reads a whole font as a sheet: every glyph's level bytes as luminances into its cell of
// grid (which the caller has set to 0; the sheet is as wide as the grid), placed by the
// header's cell size whatever the record's own width; dots outside the page are dropped.
// False when the header check fails.
bool readDmdfSheet(const Palette& palette, ByteReader& reader, LuminanceGrid& grid);

}  // namespace lg
