#include "commands/convert.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "commands/dialog_paths.h"
#include "commands/editor_options.h"
#include "commands/option_table.h"
#include "commands/export.h"
#include "commands/import.h"
#include "commands/live_output.h"
#include "commands/open_file.h"
#include "commands/readers.h"
#include "commands/startup.h"
#include "core/settings.h"
#include "display/title.h"

namespace lg {
namespace {

constexpr const char* PROGRAM = "lumagrid-convert";

enum class Opt {
    Size, Colors, Darkest, Stencil, Load, Dither, Fit, Timing, To, StencilMode, Scheme, Delay, First, Last,
    Play, Output, Loop, PanelFit, PanelBrightness, Quiet, Progress, Help, Version
};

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
    {"--timing", "MODE",
     "frames | source   (default frames: one page per frame of an animation; source:\n"
     "pages on the 25 ms beat of playback, so the animation keeps its speed)",
     Opt::Timing},
    {"--to", "FORMAT",
     "pgm | pgm-linear | txt | dmdf-sheet | dmdf-frames | png | gif |\n"
     "gif-preview (default by OUTPUT's ending: .pgm pgm, .txt txt,\n"
     ".dmdf dmdf-frames, .png png, .gif gif)",
     Opt::To},
    {"--stencil-mode", nullptr,
     "stencil mode on (font exports write stencil dots as level 7; png and\ngif-preview show the checkerboard)",
     Opt::StencilMode},
    {"--scheme", "D,C",
     "drawing scheme and colour scheme of png and gif-preview, the colour scheme\n"
     "also of --play's panel (default 1,0)",
     Opt::Scheme},
    {"--delay", "MS", "time per page of gif, gif-preview and --play, 1 to 655350 ms (default 25)", Opt::Delay},
    {"--first", "N", "export or play pages from N on, counted from 1 (default: the first)", Opt::First},
    {"--last", "M", "export or play pages up to M, counted from 1 (default: the last)", Opt::Last},
    {"--play", nullptr,
     "show the pages on the panel of --output, --delay each, instead of saving\n"
     "them (give INPUT alone)",
     Opt::Play},
    {"--output", "DEVICE",
     "the panel --play shows the pages on: zedmd (a ZeDMD on USB, its port\n"
     "found), zedmd:PORT (zedmd:/dev/ttyUSB0) or ddp:HOST[:PORT] (WLED and other DDP\n"
     "matrices, port 4048 unless given)",
     Opt::Output},
    {"--loop", "N", "play the pages N times, 0 for ever (default 1)", Opt::Loop},
    {"--panel-fit", "MODE",
     "scale | center: a ZeDMD of another size than the display gets the dots\n"
     "grown to whole LEDs and centred, or one LED per dot centred (default scale)",
     Opt::PanelFit},
    {"--panel-brightness", "N", "the ZeDMD's own brightness, 1 to 15 (default: as the panel is set)",
     Opt::PanelBrightness},
    {"--quiet", nullptr, "print nothing but errors (otherwise the path of every file written)", Opt::Quiet},
    {"--progress", nullptr,
     "print progress also when standard error is no terminal, one line per update\n"
     "(on a terminal a line updated in place is shown anyway, unless --quiet)",
     Opt::Progress},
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
    "With --play, INPUT's pages are shown on a LED panel instead: each --delay long, the\n"
    "range --loop times, as the window shows them in the colour scheme of --scheme.\n"
    "SIGINT (Ctrl+C) or SIGTERM stops the run: no file is created or replaced.\n"
    "Exit status: 0 every file written (or every page played), 1 an input or output\n"
    "failure (a panel that is missing, goes away, refuses or stops answering too), 2 a\n"
    "usage error, 130 stopped by SIGINT, 143 stopped by SIGTERM.\n";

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
    bool play = false;
    int64_t loop = 1;  // 0: for ever
    bool panelfit = false;
    bool quiet = false;
    bool progress = false;
    bool help = false;
    bool version = false;
    const char* input = nullptr;
    const char* output = nullptr;
};

void printUsage(FILE* to) {
    std::fprintf(to, "Usage: %s [OPTIONS] INPUT OUTPUT\n", PROGRAM);
    std::fprintf(to, "       %s --play --output DEVICE [OPTIONS] INPUT\n", PROGRAM);
    printOptions(to, OPTIONS, 20);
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
        case Opt::Timing: return lookUp(TIMING_WORDS, value, o.settings.timing) || (problem = bad, false);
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
        case Opt::Play: o.play = true; return true;
        case Opt::Loop:
            if (!parseCount(value, a)) return problem = bad + " (a count, 0 for ever)", false;
            o.loop = a;
            return true;
        case Opt::PanelFit: o.panelfit = true; [[fallthrough]];
        case Opt::Output:
        case Opt::PanelBrightness: return applyOutputOption(spec.name, value, o.settings.output, problem);
        case Opt::StencilMode: o.stencilmode = true; return true;
        case Opt::Quiet: o.quiet = true; return true;
        case Opt::Progress: o.progress = true; return true;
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
    if (o.first && o.last && o.first > o.last) return problem = "--first is after --last", false;
    if (!checkOutputOptions(o.settings.output, o.panelfit, problem)) return false;
    const bool output = o.settings.output.kind != OutputKind::None;
    if (o.play != output) return problem = o.play ? "--play needs --output" : "--output goes with --play", false;
    if (o.play) {
        if (positional.size() != 1) return problem = "with --play, give INPUT alone", false;
        o.input = argv[positional[0]];
        return true;
    }
    if (positional.size() != 2) return problem = "expected INPUT and OUTPUT", false;
    o.input = argv[positional[0]];
    o.output = argv[positional[1]];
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

// Milliseconds of a steady clock.
int64_t nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The progress line: at most every PROGRESS_MS, in place on a terminal (cleared at the end),
// else one line per update and the final state at the end.
constexpr int64_t PROGRESS_MS = 250;
struct ProgressLine {
    FILE* err = nullptr;
    bool terminal = false;
    bool shown = false;  // a line stands on the terminal
    int64_t started = 0;
    int64_t printed = 0;
    const volatile std::sig_atomic_t* stop = nullptr;
};

void printProgress(ProgressLine& p, const WorkProgress& work, int64_t now) {
    char text[160];
    int n = formatWork(work, text, sizeof text);
    const double seconds = double(now - p.started) / 1000;
    if (seconds > 0 && n > 0 && size_t(n) < sizeof text) {
        std::snprintf(text + n, sizeof text - size_t(n), ", %.0f %s/s", double(work.done) / seconds,
                      work.kind == WorkKind::Loading ? "frames" : "pages");
    }
    if (p.terminal) std::fprintf(p.err, "\r%s\033[K", text);
    else std::fprintf(p.err, "%s\n", text);
    std::fflush(p.err);
    p.shown = p.terminal;
    p.printed = now;
}

// Takes the progress line off the terminal, before a message or at the end.
void clearProgress(ProgressLine& p) {
    if (!p.shown) return;
    std::fputs("\r\033[K", p.err);
    std::fflush(p.err);
    p.shown = false;
}

bool stopAsked(const volatile std::sig_atomic_t* stop) { return stop && *stop != 0; }

// The progress service of a run; also how a signal reaches the work under way.
void installProgress(Lumagrid& app, ProgressLine& line, bool show) {
    app.progress.user = &line;
    app.progress.begin = [](void* user, const WorkProgress&) {
        auto* p = static_cast<ProgressLine*>(user);
        p->started = p->printed = nowMs();
    };
    app.progress.step = show ? [](void* user, const WorkProgress& work) {
        auto* p = static_cast<ProgressLine*>(user);
        const int64_t now = nowMs();
        if (now - p->printed >= PROGRESS_MS) printProgress(*p, work, now);
        return !stopAsked(p->stop);
    } : [](void* user, const WorkProgress&) { return !stopAsked(static_cast<ProgressLine*>(user)->stop); };
    // A log gets the last state; a terminal is left clean.
    app.progress.end = show ? [](void* user, const WorkProgress& work) {
        auto* p = static_cast<ProgressLine*>(user);
        if (p->terminal) clearProgress(*p);
        else printProgress(*p, work, nowMs());
    } : [](void*, const WorkProgress&) {};
}

// The dialogs of a run: they answer with INPUT and OUTPUT and report boxes on one line.
struct Run {
    const Options* options;
    FILE* err;
    ProgressLine* progress;
    bool failed = false;
};

void installDialogs(Lumagrid& app, Run& run) {
    app.dialogs.user = &run;
    app.dialogs.askOpenPath = [](void* user, const FileFilter*, int, char* path, FitMode*, Timing*) {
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
        clearProgress(*run->progress);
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

// The one line of a run a signal stopped, and its exit status.
int stopped(FILE* err, int signal) {
    std::fprintf(err, "%s: stopped by %s; no file was written\n", PROGRAM, signal == SIGTERM ? "SIGTERM" : "SIGINT");
    return 128 + signal;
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

// How long --play waits for the panel to open: a ZeDMD is looked for on every bridge's port,
// each taking up to two seconds when it stays silent.
constexpr int32_t PANEL_OPEN_MS = 60000;

// Shows the active range on the panel, --delay a page, --loop times; the dialogs print the
// panel's failure. SIGINT or SIGTERM ends it between pages (and while the panel opens).
int play(Lumagrid& app, const Options& o, const ConvertSources& sources, FILE* err) {
    app.output = app.settings.output.kind == OutputKind::Zedmd ? sources.zedmd : sources.ddp;
    using Clock = std::chrono::steady_clock;
    // Waits in short slices, so that a signal is answered within a tenth of a second even
    // when a page lasts minutes.
    constexpr auto SLICE = std::chrono::milliseconds(100);
    auto interrupted = [&] {
        if (!stopAsked(sources.stop)) return false;
        endLiveOutput(app, 0);
        return true;
    };
    bool ready = false;
    bool said = false;  // the sender failed and its box said why
    if (startLiveOutput(app)) {
        for (int32_t waited = 0; !ready && !said && waited < PANEL_OPEN_MS; waited += 100) {
            if (interrupted()) return stopped(err, *sources.stop);
            ready = waitLiveOutputReady(app, 100);
            if (!ready) said = reportLiveOutput(app);
        }
    }
    if (!ready) {
        if (!endLiveOutput(app, 0) || said) return 1;
        app.dialogs.showError(app.dialogs.user, "the panel did not open in time", LIVE_OUTPUT_TITLE);
        return 1;
    }
    const auto delay = std::chrono::milliseconds(app.settings.delayms);
    auto due = Clock::now();
    for (int64_t round = 0; o.loop == 0 || round < o.loop; ++round) {
        for (int32_t page = app.store.firstactive; page <= app.store.lastactive; ++page) {
            app.store.currentpage = page;
            offerLiveOutput(app);
            due += delay;
            const auto now = Clock::now();
            if (due < now) due = now;  // a stall (a slow machine) does not make the pages after it rush
            for (auto t = Clock::now(); t < due; t = Clock::now()) {
                if (interrupted()) return stopped(err, *sources.stop);
                std::this_thread::sleep_until(std::min(due, t + SLICE));
            }
            if (interrupted()) return stopped(err, *sources.stop);
            if (reportLiveOutput(app)) {
                endLiveOutput(app, 0);
                return 1;
            }
        }
    }
    return endLiveOutput(app, 2000) ? 0 : 1;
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
    ProgressLine line;
    line.err = err;
    line.terminal = isatty(fileno(err));
    line.stop = sources.stop;
    Run run{&o, err, &line};
    installDialogs(app, run);
    app.picture = sources.picture;
    app.video = sources.video;
    app.webp = sources.webp;
    app.apng = sources.apng;
    installProgress(app, line, !o.quiet && (line.terminal || o.progress));
    app.editor.stencilmode = o.stencilmode;
    app.editor.drawingscheme = o.drawingscheme;
    app.editor.colorscheme = o.colorscheme;

    int status = 0;
    const ImportResult loaded = importAs(app, kind, o.dither);
    if (loaded == ImportResult::Stopped || stopAsked(sources.stop)) {
        destroyLumagrid(app);
        return stopped(err, sources.stop ? *sources.stop : SIGINT);
    }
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
    }
    if (status == 0 && o.play) {
        status = play(app, o, sources, err);
    } else if (status == 0) {
        std::vector<ExportFile> files;
        const ExportResult exported = exportActiveRange(app, exportKindOf(o.format), &files);
        if (exported == ExportResult::Stopped) {
            destroyLumagrid(app);
            return stopped(err, sources.stop ? *sources.stop : SIGINT);
        }
        const bool written = exported == ExportResult::Written;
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
