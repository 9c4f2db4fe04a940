#include "commands/convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dialog_paths.h"
#include "commands/editor_options.h"
#include "commands/option_table.h"
#include "commands/export.h"
#include "commands/import.h"
#include "commands/open_file.h"
#include "commands/readers.h"
#include "commands/startup.h"
#include "core/settings.h"

namespace lg {
namespace {

constexpr const char* PROGRAM = "lumagrid-convert";

enum class Opt { Size, Colors, Darkest, Stencil, Load, Dither, Fit, To, StencilMode, Scheme, Delay, First, Last, Quiet, Help, Version };

// One table drives both the parsing and --help. A help text's line breaks continue it in
// the help column.
constexpr OptionSpec<Opt> OPTIONS[] = {
    {"--size", "WxH", "dots across and down                  (default 128x32)", Opt::Size},
    {"--colors", "N", "number of brightness levels           (default 4)", Opt::Colors},
    {"--darkest", "P", "darkest level's brightness, percent    (default 20)", Opt::Darkest},
    {"--stencil", "S", "stencil colour, counted from 1         (default 2)", Opt::Stencil},
    {"--load", "KIND", "picture | animation | txt   (default: by INPUT, below)", Opt::Load},
    {"--dither", "MODE", "none | ordered | stucki     (default none)", Opt::Dither},
    {"--fit", "MODE",
     "none | stretch | contain | cover   (default none: a source of another size\n"
     "than the display is refused; contain keeps it whole with black bars, cover fills\n"
     "the display and cuts the middle out)",
     Opt::Fit},
    {"--to", "FORMAT",
     "pgm | pgm-linear | txt | dmdf-sheet | dmdf-frames | png | gif |\n"
     "gif-preview (default by OUTPUT's ending: .pgm pgm, .txt txt,\n"
     ".dmdf dmdf-frames, .png png, .gif gif)",
     Opt::To},
    {"--stencil-mode", nullptr,
     "stencil mode on (font exports write stencil dots as level 7; png and\ngif-preview show the checkerboard)",
     Opt::StencilMode},
    {"--scheme", "D,C", "drawing scheme and colour scheme of png and gif-preview (default 1,0)", Opt::Scheme},
    {"--delay", "MS", "time per page of gif and gif-preview, 1 to 655350 ms (default 25)", Opt::Delay},
    {"--first", "N", "export pages from N on, counted from 1 (default: the first)", Opt::First},
    {"--last", "M", "export pages up to M, counted from 1 (default: the last)", Opt::Last},
    {"--quiet", nullptr, "print nothing but errors (otherwise the path of every file written)", Opt::Quiet},
    {"--help", nullptr, "this text", Opt::Help},
    {"--version", nullptr, "the program's version", Opt::Version},
};

constexpr const char* USAGE_TAIL =
    "\n"
    "INPUT is loaded into pages with the editor's load command of KIND (picture: a picture,\n"
    "a plain PGM or a DMDF font sheet; animation: a GIF, a video or a full-page DMDF font, one\n"
    "page per frame; txt: a TXT picture), the pages are saved to OUTPUT with\n"
    "the save command of FORMAT as if OUTPUT had been typed into its save dialog. Several pages\n"
    "give numbered files (out000000.pgm, ...), but one TXT picture or one looping GIF\n"
    "animation (gif: one pixel per dot in the greys of pgm; gif-preview: the window's\n"
    "picture, 4 x 4 pixels per dot). KIND by INPUT's ending: .txt txt; .gif, .webp, .apng\n"
    "and videos animation; .png animation when it holds one, else picture; .dmdf animation\n"
    "when its cells have the display's size, else picture; anything else picture.\n"
    "Pictures, GIFs, animated WebP and PNG files and videos of another size than the display\n"
    "are fitted as --fit says (pictures turned upright first).\n"
    "Existing files of the names written are replaced without asking, as cp does.\n"
    "Exit status: 0 every file written, 1 an input or output failure, 2 a usage error.\n";

enum class LoadOption { Auto, Picture, Animation, Txt };
enum class Format { Auto, Pgm, PgmLinear, Txt, DmdfSheet, DmdfFrames, Png, Gif, GifPreview };

constexpr Word<LoadOption> LOAD_WORDS[] = {
    {"picture", LoadOption::Picture}, {"animation", LoadOption::Animation}, {"txt", LoadOption::Txt}};
constexpr Word<DitherMode> DITHER_WORDS[] = {
    {"none", DitherMode::None}, {"ordered", DitherMode::Ordered}, {"stucki", DitherMode::Stucki}};
constexpr Word<Format> FORMAT_WORDS[] = {
    {"pgm", Format::Pgm},           {"pgm-linear", Format::PgmLinear},   {"txt", Format::Txt},
    {"dmdf-sheet", Format::DmdfSheet}, {"dmdf-frames", Format::DmdfFrames}, {"png", Format::Png},
    {"gif", Format::Gif},           {"gif-preview", Format::GifPreview}};
constexpr Word<Format> OUTPUT_ENDINGS[] = {{".pgm", Format::Pgm},
                                           {".txt", Format::Txt},
                                           {".dmdf", Format::DmdfFrames},
                                           {".png", Format::Png},
                                           {".gif", Format::Gif}};
// A GIF delay is 16 bits of hundredths of a second: 655350 ms keeps every page's within.
constexpr int64_t MAX_DELAY_MS = 655350;

struct Options {
    Settings settings;
    uint32_t stencil = 2;  // counted from 1, as on the editor's command line
    LoadOption load = LoadOption::Auto;
    DitherMode dither = DitherMode::None;
    Format format = Format::Auto;
    bool stencilmode = false;
    int32_t drawingscheme = 1;
    int32_t colorscheme = 0;
    int64_t first = 0;  // counted from 1; 0: not given
    int64_t last = 0;
    bool quiet = false;
    bool help = false;
    bool version = false;
    const char* input = nullptr;
    const char* output = nullptr;
};

void printUsage(FILE* to) {
    std::fprintf(to, "Usage: %s [OPTIONS] INPUT OUTPUT\n", PROGRAM);
    printOptions(to, OPTIONS, 16);
    std::fputs(USAGE_TAIL, to);
}

// Decimal digits only; values past 2^32 stop there (the bounds clamp them anyway).
bool parseCount(const char* text, int64_t& value) {
    if (!*text) return false;
    int64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > (int64_t(1) << 32)) v = int64_t(1) << 32;
    }
    value = v;
    return true;
}

bool parsePair(const char* text, char separator, int64_t& a, int64_t& b) {
    const char* at = std::strchr(text, separator);
    if (!at) return false;
    return parseCount(std::string(text, at).c_str(), a) && parseCount(at + 1, b);
}

uint32_t clamp32(int64_t v) { return v > UINT32_MAX ? UINT32_MAX : uint32_t(v); }

bool applyOption(Options& o, const OptionSpec<Opt>& spec, const char* value, std::string& problem) {
    int64_t a = 0, b = 0;
    const std::string bad = std::string("bad value for ") + spec.name + ": \"" + (value ? value : "") + "\"";
    switch (spec.id) {
        case Opt::Size:
            if (!parsePair(value, 'x', a, b) || a > INT32_MAX || b > INT32_MAX) return problem = bad, false;
            o.settings.xres = int32_t(a);
            o.settings.yres = int32_t(b);
            return true;
        case Opt::Colors:
            if (!parseCount(value, a)) return problem = bad, false;
            o.settings.numcolors = clamp32(a);
            return true;
        case Opt::Darkest:
            if (!parseCount(value, a)) return problem = bad, false;
            o.settings.darkestpercent = clamp32(a);
            return true;
        case Opt::Stencil:
            if (!parseCount(value, a)) return problem = bad, false;
            o.stencil = clamp32(a);
            return true;
        case Opt::Load: return lookUp(LOAD_WORDS, value, o.load) || (problem = bad, false);
        case Opt::Dither: return lookUp(DITHER_WORDS, value, o.dither) || (problem = bad, false);
        case Opt::Fit: return fitModeFromWord(value, o.settings.fit) || (problem = bad, false);
        case Opt::To: return lookUp(FORMAT_WORDS, value, o.format) || (problem = bad, false);
        case Opt::Scheme:
            if (!parsePair(value, ',', a, b) || a > 3 || b > 3) return problem = bad + " (two numbers 0 to 3)", false;
            o.drawingscheme = int32_t(a);
            o.colorscheme = int32_t(b);
            return true;
        case Opt::Delay:
            if (!parseCount(value, a) || a < 1 || a > MAX_DELAY_MS) return problem = bad + " (1 to 655350 ms)", false;
            o.settings.delayms = uint32_t(a);
            return true;
        case Opt::First:
        case Opt::Last:
            if (!parseCount(value, a) || a < 1) return problem = bad + " (pages count from 1)", false;
            (spec.id == Opt::First ? o.first : o.last) = a;
            return true;
        case Opt::StencilMode: o.stencilmode = true; return true;
        case Opt::Quiet: o.quiet = true; return true;
        case Opt::Help: o.help = true; return true;
        case Opt::Version: o.version = true; return true;
    }
    return false;
}

bool parseArguments(int argc, const char* const* argv, Options& o, std::string& problem) {
    std::vector<int> positional;
    if (!parseOptions(argc, argv, OPTIONS, positional, problem,
                      [&](const OptionSpec<Opt>& spec, const char* value) { return applyOption(o, spec, value, problem); }))
        return false;
    if (o.help || o.version) return true;
    if (positional.size() != 2) return problem = "expected INPUT and OUTPUT", false;
    o.input = argv[positional[0]];
    o.output = argv[positional[1]];
    if (o.first && o.last && o.first > o.last) return problem = "--first is after --last", false;
    if (o.format == Format::Auto) {
        for (const Word<Format>& w : OUTPUT_ENDINGS)
            if (endsWithNoCase(o.output, w.text)) o.format = w.value;
        if (o.format == Format::Auto)
            return problem = std::string("cannot tell the format from the ending of ") + o.output + "; use --to", false;
    }
    return true;
}

// What the load command of INPUT is: --load, else the reader table's kind for its ending,
// where a font whose cells have the display's size is an animation (one page per glyph) and
// any other font a sheet.
LoadKind loadKindOf(const Options& o) {
    switch (o.load) {
        case LoadOption::Picture: return LoadKind::Picture;
        case LoadOption::Animation: return LoadKind::Animation;
        case LoadOption::Txt: return LoadKind::Txt;
        case LoadOption::Auto: break;
    }
    return loadKindOfFile(o.input, o.settings.xres, o.settings.yres);
}

// The dialogs of a run: they answer with INPUT and OUTPUT and report boxes on one line.
struct Run {
    const Options* options;
    FILE* err;
    bool failed = false;
};

void installDialogs(Lumagrid& app, Run& run) {
    app.dialogs.user = &run;
    app.dialogs.askOpenPath = [](void* user, const FileFilter*, int, char* path, FitMode*) {
        const char* input = static_cast<Run*>(user)->options->input;
        if (std::strlen(input) > PATH_BUFFER - 1) return false;
        std::strcpy(path, input);
        return true;
    };
    app.dialogs.askSavePath = [](void* user, FileFilter, const char* defaultext, bool, char* path) {
        return completeSavePath(static_cast<Run*>(user)->options->output, defaultext, path);
    };
    app.dialogs.showError = [](void* user, const char* text, const char* title) {
        auto* run = static_cast<Run*>(user);
        std::fprintf(run->err, "%s: %s\n", title, text);
        run->failed = true;
    };
    // Files are replaced without a question, as cp does.
    app.dialogs.confirmReplace = [](void*, const char*) { return true; };
}

int fail(FILE* err, const std::string& message) {
    std::fprintf(err, "%s: %s\n", PROGRAM, message.c_str());
    return 1;
}

ExportKind exportKindOf(Format f) {
    switch (f) {
        case Format::PgmLinear: return ExportKind::PgmLinear;
        case Format::Txt: return ExportKind::TxtPicture;
        case Format::DmdfSheet: return ExportKind::FontPerPage;
        case Format::DmdfFrames: return ExportKind::FontAllPages;
        case Format::Png: return ExportKind::PngPreview;
        case Format::Gif: return ExportKind::GifAnimation;
        case Format::GifPreview: return ExportKind::GifPreview;
        default: return ExportKind::PgmPreview;
    }
}

int convert(const Options& o, const ConvertSources& sources, FILE* out, FILE* err) {
    struct stat info;
    if (stat(o.input, &info) != 0) return fail(err, std::string("cannot open ") + o.input + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail(err, std::string(o.input) + " is a folder");
    const LoadKind kind = loadKindOf(o);

    Lumagrid app;
    const StartupResult started = createLumagrid(app, o.settings);
    if (started != StartupResult::Ok) {
        std::fprintf(err, "%s: %s\n", PROGRAM, startupMessage(started));
        return started == StartupResult::OutOfMemory ? 1 : 2;
    }
    Run run{&o, err};
    installDialogs(app, run);
    app.picture = sources.picture;
    app.video = sources.video;
    app.webp = sources.webp;
    app.apng = sources.apng;
    if (isatty(fileno(err))) {
        app.progress.user = err;
        app.progress.frame = [](void* user, int32_t done, int32_t count) {
            std::fprintf(static_cast<FILE*>(user), "\rframe %d of %d%s", done, count, done == count ? "\n" : "");
            std::fflush(static_cast<FILE*>(user));
        };
    }
    app.editor.stencilmode = o.stencilmode;
    app.editor.drawingscheme = o.drawingscheme;
    app.editor.colorscheme = o.colorscheme;

    int status = 0;
    const ImportResult loaded = importAs(app, kind, o.dither);
    // Every failed load has printed its box; a cancel means the dialog refused the path.
    if (loaded == ImportResult::Cancelled) fail(err, std::string(o.input) + ": path longer than 1023 characters");
    if (loaded != ImportResult::Loaded) status = 1;
    // Frames of a video that could not be decoded have printed their box; the pages are
    // still saved, but the run does not count as clean.
    const bool framesFailed = loaded == ImportResult::Loaded && run.failed;
    const int64_t pages = app.store.pagecount;
    if (status == 0 && (o.first > pages || o.last > pages)) {
        status = fail(err, std::string(o.input) + " holds " + std::to_string(pages) + (pages == 1 ? " page" : " pages") +
                               "; --first and --last must lie within");
    }
    if (status == 0) {
        app.store.firstactive = o.first ? int32_t(o.first - 1) : 0;
        app.store.lastactive = o.last ? int32_t(o.last - 1) : app.store.pagecount - 1;
        std::vector<ExportFile> files;
        const bool written = exportActiveRange(app, exportKindOf(o.format), &files) == ExportResult::Written;
        if (!written) {
            if (!run.failed) fail(err, std::string(o.output) + ": path longer than 1023 characters");
            status = 1;
        } else if (!o.quiet) {
            for (const ExportFile& file : files) std::fprintf(out, "%s\n", file.path.c_str());
        }
    }
    destroyLumagrid(app);
    return status == 0 && framesFailed ? 1 : status;
}

}  // namespace

int runConvert(int argc, const char* const* argv, const ConvertSources& sources, FILE* out, FILE* err) {
    Options o;
    std::string problem;
    if (!parseArguments(argc, argv, o, problem)) {
        std::fprintf(err, "%s: %s\n", PROGRAM, problem.c_str());
        printUsage(err);
        return 2;
    }
    if (o.help) {
        printUsage(out);
        return 0;
    }
    if (o.version) {
        std::fprintf(out, "%s %s\n", PROGRAM, programVersion());
        return 0;
    }
    o.settings.stencilcolor = o.stencil - 1;  // 0 wraps round and falls to colour 1 below
    applySettingBounds(o.settings);
    if (const StartupResult valid = validateSettings(o.settings); valid != StartupResult::Ok) {
        std::fprintf(err, "%s: %s\n", PROGRAM, startupMessage(valid));
        printUsage(err);
        return 2;
    }
    const int status = convert(o, sources, out, err);
    std::fflush(out);
    return status;
}

}  // namespace lg
