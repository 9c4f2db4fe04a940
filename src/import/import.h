// The load commands: each asks for a path, reads the file and writes pages.
#pragma once

#include "app/lumagrid.h"
#include "import/luminance.h"

namespace lg {

// What a load command did. Only WrongSize shows a box ("LoadPic"); the others end the
// command silently, as the editor does; the converter turns them into messages.
enum class ImportResult {
    Loaded,
    Cancelled,     // the dialog gave no path
    CannotOpen,    // the file cannot be opened
    NotPicture,    // the picture decoder cannot read it
    NotFont,       // a DMDF file whose header fails the check (its snapshot stays)
    NotPgm,        // not a plain (P2) PGM file
    WrongSize,     // a picture whose size is not the display's
    OutOfMemory,
    NoVideo,       // no decodable video stream ("UhOh!" box)
    NoVideoDecoder,  // its decoder cannot be set up ("UhOh!" box)
};

// One picture, PGM file or DMDF font sheet into the current page (keys j k l). The reader
// follows the path's last characters, case-sensitively: "dmdf" a font sheet, "pgm" a PGM
// file, anything else the picture decoder.
ImportResult importPicture(Lumagrid& app, DitherMode mode);
// A text picture of one or more pages from the current page on (key h).
ImportResult importTxtPicture(Lumagrid& app);
// A GIF animation, full-page DMDF font or video, one frame per page from the current page on
// (keys u i o): the path's last characters, case-sensitively, choose "gif" a GIF, "dmdf" a
// font, anything else the video source. Pages past the last are appended; the current page
// is the start page again afterwards. Loaded also when single video frames failed (each
// showed its box).
ImportResult importAnimation(Lumagrid& app, DitherMode mode);

}  // namespace lg
