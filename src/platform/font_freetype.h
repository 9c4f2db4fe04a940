// The system's fonts through FreeType and fontconfig: bitmap fonts (.otb, .pcf, .pcf.gz,
// .bdf) from their strike of the asked size, outline fonts (.ttf, .otf) rendered at it.
#pragma once

#include "core/font.h"

namespace lg {

// A font name is
//   - a font file, optionally with its size: /path/font.bdf, /path/font.ttf:pixelsize=9;
//   - else a fontconfig pattern: "Terminus:pixelsize=12", "DejaVu Sans:pixelsize=9:bold".
// A pattern's family must be one of the matched font's families (fontconfig always answers
// with its nearest font, which is refused: NotFound names it), unless it is a generic name
// (sans, serif, monospace, ...) that stands for the font the system configures. Bitmap fonts are matched too,
// also those the system's configuration hides from other programs.
// The size is the pattern's pixelsize (or its size in points at 72 per inch, one dot a
// point); without one a bitmap font gives its smallest strike and an outline font 12 dots.
// A bitmap font without a strike of the size is NoSize, its error listing the sizes it has.
// Glyphs: hinted one-bit ink (FreeType's mono target), or with levels the grey coverage of
// an outline font; bitmap strikes come as they are stored. The line height is the font's
// ascent plus descent at that size. FontInfo::name says which file and size were opened.
FontService freetypeFontService();

}  // namespace lg
