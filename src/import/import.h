// The load commands: each asks for a path, reads the file and writes pages.
#pragma once

#include "app/lumagrid.h"

namespace lg {

enum class DitherMode { None, Ordered, Stucki };

// One picture, PGM file or DMDF font sheet into the current page (keys j k l).
void importPicture(Lumagrid& app, DitherMode mode);
// A text picture of one or more pages from the current page on (key h).
void importTxtPicture(Lumagrid& app);
// A GIF animation, full-page DMDF font or video, one frame per page (keys u i o).
void importAnimation(Lumagrid& app, DitherMode mode);

}  // namespace lg
