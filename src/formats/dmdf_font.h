// DMDF files as fonts to type with, and fonts written out as DMDF files (layout in dmdf.h).
//
// As a font: glyph record g is the character 32 + g, as wide as its record's width byte and
// as high as the header's cell height; a record of width 0 is a character the font lacks. A
// level byte v is the share v / 4 of the text colour a dot gets (levels 5 and 6 count as 4),
// so level 0 and the transparent level 7 both leave the background showing.
#pragma once

#include "core/font.h"
#include "formats/byte_reader.h"
#include "formats/output_file.h"

namespace lg {

// Opens the DMDF file at path `wanted`. NotFound when it cannot be opened, NotFont when its header
// fails the readers' check. The font ignores `levels`: its levels are its own.
const FontService& dmdfFontService();

// The font of the DMDF bytes of reader, for the service's glyph and close: NotFont when the
// header fails the readers' check; bytes missing at the end count as level 0. info gets the
// line height (no name).
FontOpen readDmdfFont(ByteReader& reader, void** handle, FontInfo* info);

// True when path is a readable file that starts as a DMDF font does.
bool isDmdfFile(const char* path);

// Why a font cannot be written as a DMDF font.
enum class DmdfFontWrite { Ok, TooLarge, NoGlyphs };
constexpr const char* DMDF_FONT_TOO_LARGE = "DMDF fonts hold at most 255 x 255 dots per glyph";
constexpr const char* DMDF_FONT_NO_GLYPHS = "the font has none of the characters 32 to 126";

// The 95 glyphs 32..126 of font as a DMDF font: cell height the font's line height, cell
// width its widest advance, each record as wide as its glyph's advance with the glyph's ink
// inside that cell (ink beyond it is cut), a character the font lacks as a record of width 0.
// Coverage becomes the level nearest to it, round(coverage * 4 / 255): levels 0 and 4 for a
// one-bit font. Checks the sizes before it writes anything.
DmdfFontWrite writeDmdfFont(const Font& font, OutputFile& out);

}  // namespace lg
