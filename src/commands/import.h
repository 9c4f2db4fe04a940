// The load commands: each asks for a path, reads the file and writes pages.
#pragma once

#include "core/lumagrid.h"
#include "core/luminance.h"
#include "formats/byte_reader.h"

namespace lg {

// What a load command did. Every result but Loaded, Cancelled and Stopped has shown its box (title
// "LoadPic", "UhOh!" for a video) naming the file and saying what is wrong.
enum class ImportResult {
    Loaded,
    Cancelled,       // the dialog gave no path
    CannotOpen,      // the file cannot be opened
    NotPicture,      // the picture decoder cannot read it
    NotFont,         // a DMDF file whose header fails the check (its snapshot stays)
    NotPgm,          // not a plain (P2) PGM file
    WrongSize,       // a source whose size is not the display's
    OutOfMemory,
    NotGif,          // a file read as a GIF that is none
    NoImage,         // a GIF with no image that can be decoded
    NoVideo,         // no decodable video stream
    NoVideoDecoder,  // its decoder cannot be set up
    TooLarge,        // a source too large to be fitted (the box gives its size and the limit)
    NotAnimation,    // a WebP or PNG file that cannot be read as an animation
    Stopped,         // the work was cancelled (Esc, a signal): no page changed
    NoReader,        // the decoder of its kind of file is unavailable (its library could not be loaded)
    NotTxt,          // not a TXT picture of this display (the box names the line)
    TooManyPages,    // its frames would fill more than MAX_IMPORT_BYTES of pages
};

// The pages one load of an animation may make: a source whose timing asks for more (hours of
// pages, or a frame that says it lasts for years) is refused rather than filling the memory.
constexpr int64_t MAX_IMPORT_BYTES = int64_t(4) << 30;

// What a result says of the file, to follow its name ("is not a GIF file"); for WrongSize
// the whole box text, which names no file.
const char* importResultMessage(ImportResult result);

// One picture, PGM file or DMDF font sheet into the current page (keys j k l); the reader
// follows the path's ending (see readers.h). A picture or PGM file of another size than the
// display is fitted as the dialog's fit mode says (the settings' own unless the dialog
// offers a choice), a picture turned upright first; with FitMode::None it is refused before
// its samples are read.
ImportResult importPicture(Lumagrid& app, DitherMode mode);
// A text picture of one or more pages from the current page on (key h). A file that is no
// TXT picture of this display is refused whole (NotTxt): no page changes.
ImportResult importTxtPicture(Lumagrid& app);
// The pages of a TXT picture read whole (readTxtPicture) from the current page on, each with
// its undo snapshot, pages appended past the last one; currentpage stays.
void placeTxtPages(PageStore& store, const uint8_t* dots, int32_t pagecount);
// A GIF animation, animated WebP or PNG, full-page DMDF font or video from the current page on
// (keys u i o); the reader follows the path's ending. With Timing::Frames one page per frame,
// with Timing::Source as many pages as each frame lasts on the 25 ms beat (see
// core/frame_timing.h; fonts always one page per glyph). GIFs, videos and animated pictures
// of another size are fitted like pictures, frame by frame. The pages are built aside while
// the frames are read, reporting progress (commands/work.h), and put in place only at the
// end: Stopped leaves every page as it was. Pages past the last are appended; the current
// page is the start page again afterwards. Loaded also when single video frames failed (each
// showed its box).
ImportResult importAnimation(Lumagrid& app, DitherMode mode);
// The full-page DMDF font of importAnimation read from reader, which the caller opened and
// closes: the same checks, box and pages (the fuzz target feeds it bytes in memory).
ImportResult importFontAnimation(Lumagrid& app, DitherMode mode, ByteReader& reader);

}  // namespace lg
