// Loading a file named on the command line, as a file manager does when it opens a file
// with the editor.
#pragma once

#include "commands/import.h"
#include "commands/readers.h"
#include "core/lumagrid.h"

namespace lg {

// Runs the load command of kind (keys h, u i o, j k l) with dither mode (TXT pictures take
// none): Txt, Animation, else the picture command.
ImportResult importAs(Lumagrid& app, LoadKind kind, DitherMode mode);

// Loads path into the current page and on, as the load command of its kind does with the
// path typed into its open dialog (loadKindOfFile: a TXT picture, a GIF, video or full-page
// font, else a picture, PGM or font sheet) and without dithering. Boxes go through
// app.dialogs as the command shows them. Cancelled when the path does not fit PATH_BUFFER.
ImportResult openFile(Lumagrid& app, const char* path);
// openFile on a new page after the last one, so that the pages there stay (pages restored at
// start); the new page is current afterwards, and goes again when nothing was loaded.
ImportResult openFileAfterLastPage(Lumagrid& app, const char* path);

}  // namespace lg
