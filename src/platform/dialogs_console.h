// The file dialogs and error box as prompts on a console, for runs without a display and
// for scripted tests of the editor.
#pragma once

#include <cstdio>

#include "core/lumagrid.h"

namespace lg {

// Where the prompts read and write; a null stream stands for stdin or stderr.
struct ConsoleStreams {
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
};

// askOpenPath and askSavePath print the dialog's purpose and filters on `out` and read one
// path line from `in`; an empty line or the end of input cancels. One attempt per dialog, so
// scripted input stays in step: a path that is too long, missing (open) or a folder is
// reported on `out` and cancels. Save appends the default extension to a name typed without
// one and, when that final path exists and it is to confirm, reads a y/n line; anything but
// y cancels.
// The fit mode is not asked: it stays the command line's. confirmReplace prints the question
// with "[y/N]" and reads a line: y replaces, anything else (the end of input too) keeps the
// files. askText prints the font and reads one line of text (an empty line or the end of
// input cancels; the font stays the one given). askRecovery lists the copies on `out`,
// numbered from 1, and reads one line for each: r restores it (where it can be), d discards
// it, anything else keeps it (the end of input keeps the rest). showError prints
// "title: text" on `out`. `streams` (may be null) must outlive the
// service.
DialogService consoleDialogs(ConsoleStreams* streams = nullptr);

}  // namespace lg
