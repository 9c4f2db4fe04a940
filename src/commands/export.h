// The save commands: the pages of the active range in one of the layouts below.
#pragma once

#include <string>
#include <vector>

#include "core/lumagrid.h"

namespace lg {

// PngPreview and GifPreview, the preview as the window shows it (4 x 4 pixels per dot, no
// cursor), have no key; the converter writes them. GifAnimation (key .) holds one pixel per
// dot in the grey of the PGM preview scale. Both GIFs hold the whole range, one frame per page
// for settings.delayms each, and loop.
enum class ExportKind {
    PgmPreview,
    PgmLinear,
    TxtPicture,
    FontPerPage,
    FontAllPages,
    PngPreview,
    GifAnimation,
    GifPreview,
};

enum class ExportResult {
    Written,    // every file of the command
    Cancelled,  // the dialog gave no path, or the user kept the numbered files it would replace
    EmptyRange, // firstactive after lastactive: nothing to write
    Failed,     // a file could not be written; the "Save" box was shown
    TooLarge,   // font cells over 255 dots, or GIF sides over 65535 pixels; the "Save" box
                // was shown, nothing written
    TooManyLevels,  // TXT of a display of more than TXT_LEVELS colours; the box was shown, nothing written
    Stopped,    // the work was cancelled (Esc, a signal): no file was created or replaced
};

// One file of a command: its path and the pages it holds.
struct ExportFile {
    std::string path;
    int32_t firstpage;
    int32_t lastpage;
};

// Pages to write, first..last, that need not be held in the store: dots(user, p) gives page p
// (xres x yres colour indices), valid until the next call. Each file asks for its pages in
// increasing order, once each (the GIF of the preview goes through its pages twice), so a
// source may make them as they are asked for.
struct PageSource {
    int32_t first;
    int32_t last;
    const uint8_t* (*dots)(void* user, int32_t page);
    void* user;
};

// Asks for a path and writes the active range (keys s d a b ,). Several files of one
// command are numbered (see planFiles); when any of them exists, the dialogs' confirmReplace
// asks first (replaceQuestion) and "no" writes nothing. The files are written beside their
// targets, reporting progress page by page (commands/work.h), and replace their targets
// only once all of them are complete: a failed or stopped save creates and replaces
// nothing. The files written are appended to `written` when it is given.
ExportResult exportActiveRange(Lumagrid& app, ExportKind kind, std::vector<ExportFile>* written = nullptr);

// The same save of the pages of a source, numbered by their numbers there.
ExportResult exportPages(Lumagrid& app, ExportKind kind, const PageSource& pages, std::vector<ExportFile>* written = nullptr);

// The files a command writes for the chosen path, in order: one per page of first..last
// (PGM, PNG, single-frame font), one per 95 pages (full-page font) or one in all (TXT, GIF).
// With more than one page in the range the files (not TXT or GIF) are numbered: page p, or
// for the full-page font first + n for file n, goes in front of the last 4 (PGM, PNG) or 5
// (font) characters of the path. Empty when the range is empty.
std::vector<ExportFile> planFiles(ExportKind kind, const std::string& path, int32_t first, int32_t last);

// The delay of page k of an animation of pages delayms apart, in hundredths of a second:
// page k starts at round(k * delayms / 10) (halves up), so the delays add up to the pages'
// times.
uint32_t gifDelay(int64_t k, uint32_t delayms);

// The question before numbered files replace `existing` of the `total` files, naming the
// first that exists: "3 of the 5 files exist, the first is pic000003.pgm. Replace them?"
// ("1 of the 5 files exists: ...", "font000000.dmdf already exists. Replace it?" for one).
std::string replaceQuestion(size_t existing, size_t total, const std::string& firstname);

// path with the six lowest decimal digits of number, zero-padded, inserted in front of its
// last tail characters (in front of all of them when the path is shorter).
std::string numberedPath(const std::string& path, int64_t number, size_t tail);

}  // namespace lg
