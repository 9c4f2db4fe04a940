// lumagrid-convert: the editor's own load and save commands run from a shell on a fresh
// store of one blank page, with the dialogs answered by the command line.
#pragma once

#include <csignal>
#include <cstdio>

#include "core/font.h"
#include "core/lumagrid.h"

namespace lg {

// Runs one conversion as the command `argv[0] [OPTIONS] INPUT OUTPUT`. Written paths go to
// out (unless --quiet), --help and --version too; every failure is one line on err (usage
// errors add the usage). Returns the exit status: 0 when every file was written, 1 for an
// input or output failure, 2 for a usage error, 128 + the signal's number when `stop` was
// set to one before the files were put in place (no file is then created or replaced, and
// one line says so). Pictures, videos and animated pictures are read with sources; --play
// sends the pages to the panel of sources' zedmd or ddp output. Progress goes to err as a
// line updated in place when err is a terminal, as one line per update with --progress
// otherwise, never with --quiet. --text - reads its lines from textinput (null: standard
// input); fonts opens the installed fonts (DMDF fonts need no service).
struct ConvertSources {
    PictureDecoder picture;
    VideoFrameSource video;
    AnimationSource webp;
    AnimationSource apng;
    OutputService zedmd;
    OutputService ddp;
    const volatile std::sig_atomic_t* stop = nullptr;  // a signal's number once it asks the run to stop
    FontService fonts;
    FILE* textinput = nullptr;
};
int runConvert(int argc, const char* const* argv, const ConvertSources& sources, FILE* out, FILE* err);

}  // namespace lg
