/*
 * Turns the converter's command line into Options, checks how the options combine, then runs one
 * of four jobs: print the font --font names, export that font as DMDF, load INPUT into pages, or
 * type --text into pages; the last two then save the pages or show them on a panel. Loading and
 * typing run inside a Lumagrid app. Its dialog callbacks answer with INPUT and OUTPUT and print
 * every box as a line. Its progress callbacks print a progress line and pass the stop flag set by
 * a signal to the work under way. runConvert parses first, then bounds and validates the settings,
 * and only then builds anything; convert installs the dialogs and readers before any import or
 * export starts.
 */
#include "commands/convert.h"

#include <poll.h>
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
#include "commands/text.h"
#include "core/settings.h"
#include "display/title.h"
#include "formats/dmdf_font.h"
#include "formats/output_file.h"
#include "pages/page_store.h"

namespace lg {
namespace {

// Prefix of every message line and of the usage lines.
constexpr const char* PROGRAM = "lumagrid-convert";

// Every option has a value here, a row in OPTIONS and a case in applyOption. textOnly lists the
// ones that need --text.
enum class Opt {
    Size, Colors, Darkest, Stencil, Load, Dither, Fit, Timing, To, StencilMode, Scheme, Delay, First, Last,
    Text, Font, ShowFont, TextLevels, Align, Valign, At, Color, Background, Scroll, Step,
    Play, Output, Loop, PanelFit, PanelBrightness, Quiet, Progress, Help, Version,
};

// One table drives both the parsing and --help. A help text's line breaks continue it in
// the help column.
constexpr OptionRow<Opt> OPTIONS[] = {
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
     "gif-preview | dmdf-font (default by OUTPUT's ending: .pgm pgm, .txt txt,\n"
     ".dmdf dmdf-frames, .png png, .gif gif; dmdf-font: the 95 glyphs 32 to 126\n"
     "of --font as a DMDF font)",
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
    {"--text", "TEXT",
     "type TEXT instead of loading an INPUT: a page per line of it, or the\n"
     "pages of each line crossing the display with --scroll; - reads the\n"
     "lines from standard input",
     Opt::Text},
    {"--font", "FONT",
     "font of --text and dmdf-font: a DMDF font, a font file (.otb .pcf .pcf.gz\n"
     ".bdf .ttf .otf, FILE:pixelsize=N) or a fontconfig pattern such as\n"
     "\"DejaVu Sans:pixelsize=9\" (default Terminus:pixelsize=12)",
     Opt::Font},
    {"--show-font", nullptr, "print which font and size --font names, and exit", Opt::ShowFont},
    {"--text-levels", nullptr,
     "outline fonts give their grey coverage, made into levels as --dither says\n(default: hinted one-bit ink)",
     Opt::TextLevels},
    {"--align", "H", "left | center | right: where --text goes across (default left)", Opt::Align},
    {"--valign", "V", "top | middle | bottom: where --text goes down (default top)", Opt::Valign},
    {"--at", "X,Y",
     "the dot that --align and --valign put the text's edge or middle on\n"
     "(default: the display's edge or middle they name)",
     Opt::At},
    {"--color", "INDEX", "colour index of the text, 0 the darkest (default: the brightest)", Opt::Color},
    {"--background", "INDEX", "colour index of the rest of each page of --text (default 0)", Opt::Background},
    {"--scroll", "DIR",
     "left | right | up | down: the text enters on one side and leaves on the\n"
     "other, a page per --step, from the first page it shows on to the last",
     Opt::Scroll},
    {"--step", "N", "dots the text moves from page to page of --scroll (default 1)", Opt::Step},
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

// printUsage prints this after the option table. The exit statuses it promises come from fail (1),
// the usage paths of runConvert (2) and stopped (128 plus the signal number: 130 for SIGINT, 143
// for SIGTERM).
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
    "With --text there is no INPUT: the pages are the text in the font of --font (a DMDF\n"
    "font, or any installed font through FreeType and fontconfig; a character the font lacks\n"
    "is drawn as its U+FFFD or its '?', or skipped), saved to OUTPUT as above.\n"
    "With --play, INPUT's pages (or those of --text) are shown on a LED panel instead:\n"
    "each for --delay, the range --loop times, as the window shows them in the colour\n"
    "scheme of --scheme.\n"
    "SIGINT (Ctrl+C) or SIGTERM stops the run: no file is created or replaced.\n"
    "Exit status: 0 every file written (or every page played), 1 an input or output\n"
    "failure (a panel that is missing, goes away, refuses or stops answering too), 2 a\n"
    "usage error, 130 stopped by SIGINT, 143 stopped by SIGTERM.\n";

// With Auto, loadKindOf goes by INPUT's ending. parseArguments replaces Format::Auto using
// OUTPUT_ENDINGS, but it returns before doing so for --play and --show-font, which save nothing.
enum class LoadOption { Auto, Picture, Animation, Txt };
enum class Format { Auto, Pgm, PgmLinear, Txt, DmdfSheet, DmdfFrames, Png, Gif, GifPreview, DmdfFont };

// lookUp matches option values against these tables; a word not listed makes applyOption fail with
// "bad value".
constexpr Word<LoadOption> LOAD_WORDS[] = {
    {"picture", LoadOption::Picture}, {"animation", LoadOption::Animation}, {"txt", LoadOption::Txt}};
constexpr Word<DitherMode> DITHER_WORDS[] = {
    {"none", DitherMode::None}, {"ordered", DitherMode::Ordered}, {"stucki", DitherMode::Stucki}};
constexpr Word<Format> FORMAT_WORDS[] = {
    {"pgm", Format::Pgm},           {"pgm-linear", Format::PgmLinear},   {"txt", Format::Txt},
    {"dmdf-sheet", Format::DmdfSheet}, {"dmdf-frames", Format::DmdfFrames}, {"png", Format::Png},
    {"gif", Format::Gif},           {"gif-preview", Format::GifPreview}, {"dmdf-font", Format::DmdfFont}};
constexpr Word<HAlign> ALIGN_WORDS[] = {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}};
constexpr Word<VAlign> VALIGN_WORDS[] = {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}};
constexpr Word<Scroll> SCROLL_WORDS[] = {
    {"left", Scroll::Left}, {"right", Scroll::Right}, {"up", Scroll::Up}, {"down", Scroll::Down}};
// Checked with endsWithNoCase, so "OUT.PGM" is pgm. ".dmdf" picks the frames export, not the
// sheet. The loop does not break, so if two endings ever matched, the later one would win.
constexpr Word<Format> OUTPUT_ENDINGS[] = {{".pgm", Format::Pgm},
                                           {".txt", Format::Txt},
                                           {".dmdf", Format::DmdfFrames},
                                           {".png", Format::Png},
                                           {".gif", Format::Gif}};
// A GIF delay is 16 bits of hundredths of a second: 655350 ms keeps every page's within.
constexpr int64_t MAX_DELAY_MS = 655350;

// applyOption fills this and parseArguments checks it. runConvert then turns stencil into
// settings.stencilcolor before the settings are bounded.
struct Options {
    Settings settings;
    uint32_t stencil = 2;  // counted from 1, as on the editor's command line
    LoadOption load = LoadOption::Auto;
    DitherMode dither = DitherMode::None;
    Format format = Format::Auto;
    bool stencilmode = false;
    int32_t drawingscheme = 1;
    int32_t colorscheme = 0;
    // applyOption rejects 0 for --first and --last, so 0 can only mean "not given". Whether they
    // fit within the page count is checked only once the pages exist.
    int64_t first = 0;  // counted from 1; 0: not given
    int64_t last = 0;
    bool play = false;
    // parseCount caps a count at 2^32, so the largest loop count is that.
    int64_t loop = 1;  // 0: for ever
    // Records that --panel-fit was typed, so that checkOutputOptions can check it against the
    // output kind.
    bool panelfit = false;
    bool quiet = false;
    bool progress = false;
    bool help = false;
    bool version = false;
    const char* input = nullptr;
    const char* output = nullptr;
    // Typing text.
    const char* text = nullptr;  // "-": standard input
    const char* font = nullptr;  // null: DEFAULT_FONT
    bool showfont = false;
    bool textlevels = false;
    TextPlacement placement;
    // typeText resolves -1 to numcolors - 1 and checks both colours against numcolors.
    int64_t color = -1;  // -1: the brightest
    int64_t background = 0;
    // Only the first one given is kept; it names the option in the "needs --text" message.
    const char* textoption = nullptr;  // the first option given that only text takes
    // placement.step has a default of its own, so this flag is the only way to tell that --step
    // was typed and needs --scroll.
    bool stepgiven = false;
};

// Usage lines first, then the option table with its help column at 20, then the tail.
void printUsage(FILE* to) {
    std::fprintf(to, "Usage: %s [OPTIONS] INPUT OUTPUT\n", PROGRAM);
    std::fprintf(to, "       %s [OPTIONS] --text TEXT OUTPUT\n", PROGRAM);
    std::fprintf(to, "       %s [OPTIONS] --to dmdf-font OUTPUT\n", PROGRAM);
    std::fprintf(to, "       %s [--font FONT] --show-font\n", PROGRAM);
    std::fprintf(to, "       %s --play --output DEVICE [OPTIONS] INPUT\n", PROGRAM);
    std::fprintf(to, "       %s --play --output DEVICE [OPTIONS] --text TEXT\n", PROGRAM);
    printOptions(to, OPTIONS, 20);
    std::fputs(USAGE_TAIL, to);
}

// Decimal digits only; values past 2^32 stop there (the bounds clamp them anyway).
bool parseCount(const char* text, int64_t& value) {
    // An empty value is refused, so "--size x32" fails instead of reading as 0.
    if (!*text) return false;
    int64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        // Saturating keeps v * 10 + 9 within int64. For example "99999999999" becomes 4294967296,
        // which callers clamp or reject.
        if (v > (int64_t(1) << 32)) v = int64_t(1) << 32;
    }
    value = v;
    return true;
}

bool parsePair(const char* text, char separator, int64_t& a, int64_t& b) {
    // Splits at the first separator: "128x32x5" gives "128" and "32x5", and the second fails
    // parseCount.
    const char* at = std::strchr(text, separator);
    if (!at) return false;
    return parseCount(std::string(text, at).c_str(), a) && parseCount(at + 1, b);
}

// A count with an optional minus sign, within the 32-bit range.
bool parseSigned(const char* text, int64_t& value) {
    // Only one leading minus is taken: "-5" gives -5, while "--5" fails. The range is therefore
    // -INT32_MAX to INT32_MAX.
    const bool negative = *text == '-';
    if (!parseCount(text + negative, value) || value > INT32_MAX) return false;
    if (negative) value = -value;
    return true;
}

// parseCount can return 2^32, one past UINT32_MAX; this maps it to UINT32_MAX. Tighter bounds come
// later from applySettingBounds.
uint32_t clamp32(int64_t v) { return v > UINT32_MAX ? UINT32_MAX : uint32_t(v); }

bool applyOption(Options& o, const OptionRow<Opt>& row, const char* value, std::string& problem) {
    int64_t a = 0, b = 0;
    // The message is built once for every case. A flag has no value, so it shows as "".
    const std::string bad = std::string("bad value for ") + row.name + ": \"" + (value ? value : "") + "\"";
    switch (row.id) {
        case Opt::Size:
            // Each side is only checked against INT32_MAX here; the remaining limits come from
            // validateSettings in runConvert.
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
        // The `|| (problem = bad, false)` form sets problem only when the lookup fails, and still
        // returns false.
        case Opt::Load: return lookUp(LOAD_WORDS, value, o.load) || (problem = bad, false);
        case Opt::Dither: return lookUp(DITHER_WORDS, value, o.dither) || (problem = bad, false);
        case Opt::Fit: return fitModeFromWord(value, o.settings.fit) || (problem = bad, false);
        case Opt::Timing: return lookUp(TIMING_WORDS, value, o.settings.timing) || (problem = bad, false);
        case Opt::To: return lookUp(FORMAT_WORDS, value, o.format) || (problem = bad, false);
        case Opt::Scheme:
            // parseCount never yields a negative, so only the upper bound of 3 needs checking.
            if (!parsePair(value, ',', a, b) || a > 3 || b > 3) return problem = bad + " (two numbers 0 to 3)", false;
            o.drawingscheme = int32_t(a);
            o.colorscheme = int32_t(b);
            return true;
        case Opt::Delay:
            // The upper bound keeps every page's delay within a GIF's 16-bit delay field, as
            // MAX_DELAY_MS says.
            if (!parseCount(value, a) || a < 1 || a > MAX_DELAY_MS) return problem = bad + " (1 to 655350 ms)", false;
            o.settings.delayms = uint32_t(a);
            return true;
        case Opt::First:
        case Opt::Last:
            // Zero is refused so that it keeps meaning "not given".
            if (!parseCount(value, a) || a < 1) return problem = bad + " (pages count from 1)", false;
            (row.id == Opt::First ? o.first : o.last) = a;
            return true;
        // The argv string is kept by pointer; argv outlives the run.
        case Opt::Text: o.text = value; return true;
        case Opt::Font: o.font = value; return true;
        case Opt::ShowFont: o.showfont = true; return true;
        case Opt::TextLevels: o.textlevels = true; return true;
        case Opt::Align: return lookUp(ALIGN_WORDS, value, o.placement.align) || (problem = bad, false);
        case Opt::Valign: return lookUp(VALIGN_WORDS, value, o.placement.valign) || (problem = bad, false);
        // Signed on both sides, so the anchor may lie off the display, e.g. "-3,10".
        case Opt::At: {
            const char* comma = std::strchr(value, ',');
            if (!comma || !parseSigned(std::string(value, comma).c_str(), a) || !parseSigned(comma + 1, b))
                return problem = bad + " (two whole numbers)", false;
            o.placement.at = true;
            o.placement.atx = a;
            o.placement.aty = b;
            return true;
        }
        case Opt::Color:
        case Opt::Background:
            // There is no upper bound yet: the number of colours is only known once the settings
            // are final, so typeText checks it.
            if (!parseCount(value, a)) return problem = bad, false;
            (row.id == Opt::Color ? o.color : o.background) = a;
            return true;
        case Opt::Scroll: return lookUp(SCROLL_WORDS, value, o.placement.scroll) || (problem = bad, false);
        case Opt::Step:
            if (!parseCount(value, a) || a < 1 || a > INT32_MAX) return problem = bad + " (1 or more dots)", false;
            o.placement.step = a;
            o.stepgiven = true;
            return true;
        case Opt::Play: o.play = true; return true;
        case Opt::Loop:
            // 0 is accepted and means play for ever.
            if (!parseCount(value, a)) return problem = bad + " (a count, 0 for ever)", false;
            o.loop = a;
            return true;
        // --panel-fit is recorded, then parsed by the same output handler as --output and
        // --panel-brightness, which writes into settings.output.
        case Opt::PanelFit: o.panelfit = true; [[fallthrough]];
        case Opt::Output:
        case Opt::PanelBrightness: return applyOutputOption(row.name, value, o.settings.output, problem);
        case Opt::StencilMode: o.stencilmode = true; return true;
        case Opt::Quiet: o.quiet = true; return true;
        case Opt::Progress: o.progress = true; return true;
        case Opt::Help: o.help = true; return true;
        case Opt::Version: o.version = true; return true;
    }
    return false;
}

// Options that only typing text takes.
bool textOnly(Opt id) {
    return id == Opt::Align || id == Opt::Valign || id == Opt::At || id == Opt::Color || id == Opt::Background ||
           id == Opt::Scroll || id == Opt::Step;
}

// Checks run in a set order. --help and --version return before any combination check, so they win
// over a bad mix of options; a bad value is still refused first, inside parseOptions.
bool parseArguments(int argc, const char* const* argv, Options& o, std::string& problem) {
    std::vector<int> positional;
    if (!parseOptions(argc, argv, OPTIONS, positional, problem, [&](const OptionRow<Opt>& row, const char* value) {
            // Recorded before the value is applied, so even an option whose value is bad is named
            // first.
            if (textOnly(row.id) && !o.textoption) o.textoption = row.name;
            return applyOption(o, row, value, problem);
        }))
        return false;
    if (o.help || o.version) return true;
    if (o.first && o.last && o.first > o.last) return problem = "--first is after --last", false;
    if (!checkOutputOptions(o.settings.output, o.panelfit, problem)) return false;
    const bool output = o.settings.output.kind != OutputKind::None;
    // --play and --output must come together: the output kind is None exactly when --output was
    // not given.
    if (o.play != output) return problem = o.play ? "--play needs --output" : "--output goes with --play", false;
    if (o.showfont) {
        // --show-font returns here and never gets an OUTPUT, so its format is never resolved.
        if (!positional.empty() || o.text || o.play) return problem = "--show-font takes no INPUT, OUTPUT, --text or --play", false;
        return true;
    }
    const bool fontexport = o.format == Format::DmdfFont;
    // A font export reads only --font, so text and a panel have no place in it.
    if (o.text && fontexport) return problem = "--text and --to dmdf-font do not go together", false;
    if (o.play && fontexport) return problem = "--play and --to dmdf-font do not go together", false;
    // Text-only options are refused without --text rather than ignored.
    if (!o.text && o.textoption) return problem = std::string(o.textoption) + " needs --text", false;
    if (!o.text && !fontexport && (o.font || o.textlevels)) {
        return problem = std::string(o.font ? "--font" : "--text-levels") + " needs --text, --to dmdf-font or --show-font",
               false;
    }
    // Scroll::None is the placement's state when --scroll was not given.
    if (o.stepgiven && o.placement.scroll == Scroll::None) return problem = "--step needs --scroll", false;
    // With --play nothing is saved, so the function returns before any output format is worked
    // out.
    if (o.play) {
        // The panel takes the place of OUTPUT; --text takes the place of INPUT.
        if (o.text) {
            if (!positional.empty()) return problem = "with --play and --text, give no INPUT or OUTPUT", false;
        } else {
            if (positional.size() != 1) return problem = "with --play, give INPUT alone", false;
            o.input = argv[positional[0]];
        }
        return true;
    }
    // Neither --text nor a font export reads an INPUT, so the one positional argument is OUTPUT.
    if (o.text || fontexport) {
        if (positional.size() != 1) return problem = o.text ? "expected OUTPUT after --text" : "expected OUTPUT", false;
        o.output = argv[positional[0]];
        if (fontexport && (o.first || o.last)) return problem = "--first and --last do not go with --to dmdf-font", false;
    } else {
        if (positional.size() != 2) return problem = "expected INPUT and OUTPUT", false;
        o.input = argv[positional[0]];
        o.output = argv[positional[1]];
    }
    // For example "out.dmdf" gives dmdf-frames. "out.bmp" matches no ending and is refused with a
    // hint to use --to.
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
    // An explicit --load wins. Otherwise the kind comes from the file.
    switch (o.load) {
        case LoadOption::Picture: return LoadKind::Picture;
        case LoadOption::Animation: return LoadKind::Animation;
        case LoadOption::Txt: return LoadKind::Txt;
        case LoadOption::Auto: break;
    }
    // The display size is passed so that a .dmdf font whose cells have the display's size counts
    // as an animation.
    return loadKindOfFile(o.input, o.settings.xres, o.settings.yres);
}

// Milliseconds of a steady clock.
int64_t nowMs() {
    // A monotonic clock, so changing the wall clock during a run cannot distort the progress rate
    // or its throttle.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // For example 12 s and 345678901 ns gives 12345 ms.
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The progress line: at most every PROGRESS_MS, in place on a terminal (cleared at the end),
// else one line per update and the final state at the end.
constexpr int64_t PROGRESS_MS = 250;
// begin sets started and printed; the step callback prints only once PROGRESS_MS have passed since
// printed. stop is the run's signal flag, read on every step.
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
    // If formatWork's text already fills the buffer, the rate is left off rather than cut.
    int n = formatWork(work, text, sizeof text);
    // Work done within the first millisecond counts as taking one: every line has its rate.
    const double seconds = double(now - p.started > 0 ? now - p.started : 1) / 1000;
    if (n > 0 && size_t(n) < sizeof text) {
        std::snprintf(text + n, sizeof text - size_t(n), ", %.0f %s/s", double(work.done) / seconds,
                      work.kind == WorkKind::Loading ? "frames" : "pages");
    }
    // \r goes back to the start of the line and \033[K clears what remains, so a shorter line
    // leaves no leftover characters.
    if (p.terminal) std::fprintf(p.err, "\r%s\033[K", text);
    else std::fprintf(p.err, "%s\n", text);
    std::fflush(p.err);
    // Only a terminal line needs clearing later; a log line has already ended with a newline.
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

// Without a flag (a null pointer), no stop is ever asked.
bool stopAsked(const volatile std::sig_atomic_t* stop) { return stop && *stop != 0; }

// The progress service of a run; also how a signal reaches the work under way.
void installProgress(Lumagrid& app, ProgressLine& line, bool show) {
    // begin restarts the clock for each piece of work, so the rate counts from its own start and
    // the first line comes after 250 ms.
    app.progress.user = &line;
    app.progress.begin = [](void* user, const WorkProgress&) {
        auto* p = static_cast<ProgressLine*>(user);
        p->started = p->printed = nowMs();
    };
    // The step's return value is how a signal reaches the work: false ends it. The quiet variant
    // still checks the flag, so --quiet runs can be stopped too.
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
    // Set by every box shown. loadAndSave and save read it to learn that a message has already
    // been printed.
    bool failed = false;
};

void installDialogs(Lumagrid& app, Run& run) {
    app.dialogs.user = &run;
    // Refusing an INPUT too long for the buffer makes the import a cancel, which loadAndSave
    // reports as a path too long.
    app.dialogs.askOpenPath = [](void* user, const FileFilter*, int, char* path, FitMode*, Timing*) {
        const char* input = static_cast<Run*>(user)->options->input;
        if (std::strlen(input) > PATH_BUFFER - 1) return false;
        std::strcpy(path, input);
        return true;
    };
    // OUTPUT is completed with the export's default extension, as a typed name would be in the
    // save dialog.
    app.dialogs.askSavePath = [](void* user, FileFilter, const char* defaultext, bool, char* path) {
        return completeSavePath(static_cast<Run*>(user)->options->output, defaultext, path);
    };
    // The progress line is cleared first so that the box's line does not run into it.
    app.dialogs.showError = [](void* user, const char* text, const char* title) {
        auto* run = static_cast<Run*>(user);
        clearProgress(*run->progress);
        std::fprintf(run->err, "%s: %s\n", title, text);
        run->failed = true;
    };
    // Files are replaced without a question, as cp does.
    app.dialogs.confirmReplace = [](void*, const char*) { return true; };
}

// Returns 1 so that callers can write `return fail(...)`.
int fail(FILE* err, const std::string& message) {
    std::fprintf(err, "%s: %s\n", PROGRAM, message.c_str());
    return 1;
}

// The one line of a run a signal stopped, and its exit status.
int stopped(FILE* err, int signal) {
    // For example SIGINT (2) gives 130.
    std::fprintf(err, "%s: stopped by %s; no file was written\n", PROGRAM, signal == SIGTERM ? "SIGTERM" : "SIGINT");
    return 128 + signal;
}

// The default covers Format::Pgm. DmdfFont never gets here, because convert sends it to exportFont
// first.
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
// With `pages` (text), their pages are made one by one and shown through the current page
// instead; a page that cannot be made ends the run with 1 (the caller says why).
int play(Lumagrid& app, const Options& o, const ConvertSources& sources, const PageSource* pages, FILE* err) {
    // parseArguments guarantees --output with --play, so any kind other than ZeDMD here is DDP.
    app.output = app.settings.output.kind == OutputKind::Zedmd ? sources.zedmd : sources.ddp;
    using Clock = std::chrono::steady_clock;
    // Waits in short slices, so that a signal is answered within a tenth of a second even
    // when a page lasts minutes.
    constexpr auto SLICE = std::chrono::milliseconds(100);
    // Checked between pages and while waiting: a stop ends the sender at once, without waiting for
    // it.
    auto interrupted = [&] {
        if (!stopAsked(sources.stop)) return false;
        endLiveOutput(app, 0);
        return true;
    };
    bool ready = false;
    bool said = false;  // the sender failed and its box said why
    if (startLiveOutput(app)) {
        // At most PANEL_OPEN_MS / 100 = 600 tries of 100 ms. The loop ends early once the panel is
        // ready or the sender has failed and printed why.
        for (int32_t waited = 0; !ready && !said && waited < PANEL_OPEN_MS; waited += 100) {
            if (interrupted()) return stopped(err, *sources.stop);
            ready = waitLiveOutputReady(app, 100);
            if (!ready) said = reportLiveOutput(app);
        }
    }
    if (!ready) {
        // No extra message if ending the sender failed or a box has already said why; otherwise
        // the timeout is the reason to give.
        if (!endLiveOutput(app, 0) || said) return 1;
        app.dialogs.showError(app.dialogs.user, "the panel did not open in time", LIVE_OUTPUT_TITLE);
        return 1;
    }
    const auto delay = std::chrono::milliseconds(app.settings.delayms);
    // The deadlines are absolute: page k ends at the start plus k delays, so time spent sending
    // does not add up from page to page.
    auto due = Clock::now();
    for (int64_t round = 0; o.loop == 0 || round < o.loop; ++round) {
        // Re-read every round; a PageSource's range was already narrowed by --first and --last.
        const int32_t first = pages ? pages->first : app.store.firstactive;
        const int32_t last = pages ? pages->last : app.store.lastactive;
        for (int32_t page = first; page <= last; ++page) {
            if (!pages) {
                // Store pages are shown by making each one current in turn.
                app.store.currentpage = page;
            } else if (const uint8_t* dots = pages->dots(pages->user, page)) {
                // Text pages are made on demand and copied into the current page. Counting a
                // change lets the output see that the page is new.
                std::memcpy(currentDots(app.store), dots, size_t(app.settings.xres) * size_t(app.settings.yres));
                ++app.store.changes;
            } else {
                // The caller explains why the page could not be made, from job.failure.
                endLiveOutput(app, 0);
                return 1;
            }
            offerLiveOutput(app);
            due += delay;
            const auto now = Clock::now();
            if (due < now) due = now;  // a stall (a slow machine) does not make the pages after it rush
            // Sleeps at most SLICE at a time, so a stop is answered within about 100 ms.
            for (auto t = Clock::now(); t < due; t = Clock::now()) {
                if (interrupted()) return stopped(err, *sources.stop);
                std::this_thread::sleep_until(std::min(due, t + SLICE));
            }
            if (interrupted()) return stopped(err, *sources.stop);
            // True means the sender failed and its box has been printed.
            if (reportLiveOutput(app)) {
                endLiveOutput(app, 0);
                return 1;
            }
        }
    }
    // The sender gets up to 2000 ms to finish; if that fails, the status is 1.
    return endLiveOutput(app, 2000) ? 0 : 1;
}

// Without a flag the stop is reported as SIGINT.
int stoppedBy(const ConvertSources& sources, FILE* err) { return stopped(err, sources.stop ? *sources.stop : SIGINT); }

// Saves pages (the store's active range when null) to OUTPUT and prints the files written.
int save(Lumagrid& app, const Options& o, const ConvertSources& sources, const Run& run, const PageSource* pages, FILE* out,
         FILE* err) {
    std::vector<ExportFile> files;
    const ExportKind kind = exportKindOf(o.format);
    // Without a page source the store's active range is exported, which loadAndSave has set from
    // --first and --last.
    const ExportResult result = pages ? exportPages(app, kind, *pages, &files) : exportActiveRange(app, kind, &files);
    if (result == ExportResult::Stopped) return stoppedBy(sources, err);
    if (result != ExportResult::Written) {
        // A failure that printed no box is reported as OUTPUT's path being too long.
        if (!run.failed) fail(err, std::string(o.output) + ": path longer than 1023 characters");
        return 1;
    }
    if (!o.quiet) {
        // One line per file written, on standard output, so a script can collect the paths.
        for (const ExportFile& file : files) std::fprintf(out, "%s\n", file.path.c_str());
    }
    return 0;
}

int loadAndSave(Lumagrid& app, const Options& o, const ConvertSources& sources, const Run& run, FILE* out, FILE* err) {
    // The import asks the installed dialogs for its path and gets INPUT from askOpenPath.
    const ImportResult loaded = importAs(app, loadKindOf(o), o.dither);
    // The flag is checked as well, since a signal may arrive after the last progress step of an
    // import that still ends as Loaded.
    if (loaded == ImportResult::Stopped || stopAsked(sources.stop)) return stoppedBy(sources, err);
    // Every failed load has printed its box; a cancel means the dialog refused the path.
    if (loaded == ImportResult::Cancelled) fail(err, std::string(o.input) + ": path longer than 1023 characters");
    if (loaded != ImportResult::Loaded) return 1;
    // Frames of a video that could not be decoded have printed their box; the pages are
    // still saved, but the run does not count as clean.
    const bool framesFailed = run.failed;
    const int64_t pages = app.store.pagecount;
    // Only checked now, because the page count is only known after the load: 10 pages and --last
    // 12 fails.
    if (o.first > pages || o.last > pages) {
        return fail(err, std::string(o.input) + " holds " + std::to_string(pages) + (pages == 1 ? " page" : " pages") +
                             "; --first and --last must lie within");
    }
    // Turns the 1-based --first and --last into 0-based store indexes; a missing bound gives the
    // whole store.
    app.store.firstactive = o.first ? int32_t(o.first - 1) : 0;
    app.store.lastactive = o.last ? int32_t(o.last - 1) : app.store.pagecount - 1;
    const int status = o.play ? play(app, o, sources, nullptr, err) : save(app, o, sources, run, nullptr, out, err);
    return status == 0 && framesFailed ? 1 : status;
}

int openFontOf(const Options& o, const ConvertSources& sources, Font& font, FILE* err) {
    char error[FONT_ERROR];
    // A font that will not open has its reason written into error, and that reason is printed.
    if (openFont(sources.fonts, o.font ? o.font : DEFAULT_FONT, o.textlevels, font, error) != FontOpen::Ok)
        return fail(err, error);
    return 0;
}

// Standard input to its end, or until a signal asks the run to stop: the reads resume after
// a signal, so the input is waited for in slices of 100 ms and the flag looked at between.
std::string readAllText(FILE* in, const volatile std::sig_atomic_t* stop) {
    std::string text;
    char buffer[1 << 16];
    const int fd = fileno(in);
    // A stream without a file descriptor cannot be polled, so it is read to its end directly.
    if (fd < 0) {  // a stream of memory: nothing to wait for
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
        return text;
    }
    for (;;) {
        if (stopAsked(stop)) return text;
        pollfd ready{fd, POLLIN, 0};
        // A 100 ms timeout, so that the stop flag is looked at at least that often while nothing
        // arrives.
        const int polled = poll(&ready, 1, 100);
        // A timeout or a poll interrupted by a signal goes round again to check the flag.
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) text.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR) return text;
    }
}

// The pages of the text, made one by one as the save asks for them.
int typeText(Lumagrid& app, const Options& o, const ConvertSources& sources, const Run& run, FILE* out, FILE* err) {
    const uint32_t numcolors = app.settings.numcolors;
    // For example, with 4 colours the default text colour is 3.
    const int64_t color = o.color < 0 ? int64_t(numcolors) - 1 : o.color;
    for (const auto& [name, value] : {std::pair{"--color", color}, std::pair{"--background", o.background}}) {
        // With 4 colours, "--background 4" fails with "(0 to 3)".
        if (value >= int64_t(numcolors)) {
            return fail(err, std::string(name) + " " + std::to_string(value) + " is not a colour of this display (0 to " +
                                 std::to_string(numcolors - 1) + ")");
        }
    }
    Font font;
    if (const int failed = openFontOf(o, sources, font, err)) return failed;
    const bool fromInput = std::strcmp(o.text, "-") == 0;
    std::vector<std::string> lines =
        textLines(fromInput ? readAllText(sources.textinput ? sources.textinput : stdin, sources.stop) : o.text);
    // A signal during reading stops the run before any page is made; the font is closed first.
    if (stopAsked(sources.stop)) {
        closeFont(font);
        return stoppedBy(sources, err);
    }
    TextStyle style;
    style.color = uint32_t(color);
    style.dither = o.dither;
    TextJob job;
    const TextJobResult begun = beginTextJob(job, app, font, std::move(lines), o.placement, style, uint32_t(o.background));
    int status = 0;
    const int64_t pages = textJobPages(job);
    // Checked in this order: a job that did not begin has no usable page count.
    if (begun == TextJobResult::TooManyPages) status = fail(err, "the text makes more than 2147483647 pages");
    else if (begun != TextJobResult::Ok) status = fail(err, "out of memory");
    else if (pages == 0) status = fail(err, "the text shows on no page");
    else if (o.first > pages || o.last > pages) {
        status = fail(err, "the text makes " + std::to_string(pages) + (pages == 1 ? " page" : " pages") +
                               "; --first and --last must lie within");
    }
    if (status == 0) {
        PageSource source = textJobSource(job);
        // Narrows the source's range with the 1-based --first and --last turned into indexes.
        if (o.first) source.first = int32_t(o.first - 1);
        if (o.last) source.last = int32_t(o.last - 1);
        status = o.play ? play(app, o, sources, &source, err) : save(app, o, sources, run, &source, out, err);
        // play and save only saw a page that could not be made; the job's failure says why, so it
        // is printed here.
        if (status != 0 && job.failure != TextJobResult::Ok) {
            fail(err, job.failure == TextJobResult::TooLarge ? "a line of the text is too long to draw" : "out of memory");
        }
    }
    // The job and the font are released on every path once the job has begun.
    endTextJob(job);
    closeFont(font);
    return status;
}

int showFont(const Options& o, const ConvertSources& sources, FILE* out, FILE* err) {
    Font font;
    if (const int failed = openFontOf(o, sources, font, err)) return failed;
    // Prints the name the font reports, so the user can see what the pattern resolved to.
    std::fprintf(out, "%s\n", font.info.name);
    closeFont(font);
    return 0;
}

int exportFont(const Options& o, const ConvertSources& sources, FILE* out, FILE* err) {
    char path[PATH_BUFFER];
    // The path is completed with ".dmdf" before the font is opened, so a path that is too long is
    // refused without opening anything.
    if (!completeSavePath(o.output, "dmdf", path)) return fail(err, std::string(o.output) + ": path longer than 1023 characters");
    Font font;
    if (const int failed = openFontOf(o, sources, font, err)) return failed;
    OutputFile file;
    int status = 0;
    if (!beginOutputFile(file, path)) {
        status = fail(err, std::string("cannot write ") + path);
    } else if (const DmdfFontWrite written = writeDmdfFont(font, file); written != DmdfFontWrite::Ok) {
        abandonOutputFile(file);
        status = fail(err, std::string(font.info.name) + ": " +
                               (written == DmdfFontWrite::TooLarge ? DMDF_FONT_TOO_LARGE : DMDF_FONT_NO_GLYPHS));
    } else if (stopAsked(sources.stop)) {
        abandonOutputFile(file);
        status = stoppedBy(sources, err);
    } else if (!finishOutputFile(file)) {
        status = fail(err, std::string("cannot write ") + path);
    } else if (!o.quiet) {
        std::fprintf(out, "%s\n", path);
    }
    closeFont(font);
    return status;
}

int convert(const Options& o, const ConvertSources& sources, FILE* out, FILE* err) {
    // Neither of these jobs needs INPUT or an app, so they run first.
    if (o.showfont) return showFont(o, sources, out, err);
    if (o.format == Format::DmdfFont) return exportFont(o, sources, out, err);
    if (!o.text) {
        // INPUT is checked before the app is built, so a missing file or a folder gives a plain
        // message with the system's reason.
        struct stat info;
        if (stat(o.input, &info) != 0) return fail(err, std::string("cannot open ") + o.input + ": " + std::strerror(errno));
        if (S_ISDIR(info.st_mode)) return fail(err, std::string(o.input) + " is a folder");
    }

    Lumagrid app;
    const StartupResult started = createLumagrid(app, o.settings, false);
    if (started != StartupResult::Ok) {
        std::fprintf(err, "%s: %s\n", PROGRAM, startupMessage(started));
        // Running out of memory is an input or output failure (1); any other startup failure
        // counts as a usage error (2).
        return started == StartupResult::OutOfMemory ? 1 : 2;
    }
    ProgressLine line;
    line.err = err;
    // A terminal gets a line updated in place; anything else gets one line per update.
    line.terminal = isatty(fileno(err));
    line.stop = sources.stop;
    Run run{&o, err, &line};
    installDialogs(app, run);
    app.picture = sources.picture;
    app.video = sources.video;
    app.webp = sources.webp;
    app.apng = sources.apng;
    // Progress is shown unless --quiet, and only on a terminal or with --progress. The stop flag
    // is checked either way.
    installProgress(app, line, !o.quiet && (line.terminal || o.progress));
    app.editor.stencilmode = o.stencilmode;
    app.editor.drawingscheme = o.drawingscheme;
    app.editor.colorscheme = o.colorscheme;

    const int status = o.text ? typeText(app, o, sources, run, out, err) : loadAndSave(app, o, sources, run, out, err);
    // The app is destroyed whether the job succeeded or failed.
    destroyLumagrid(app);
    return status;
}

}  // namespace

int runConvert(int argc, const char* const* argv, const ConvertSources& sources, FILE* out, FILE* err) {
    Options o;
    std::string problem;
    // A usage error prints the problem, then the whole usage text, on standard error.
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
    // Bounds are applied first, so only values still out of range after clamping make validation
    // fail with usage status 2.
    applySettingBounds(o.settings);
    if (const StartupResult valid = validateSettings(o.settings); valid != StartupResult::Ok) {
        std::fprintf(err, "%s: %s\n", PROGRAM, startupMessage(valid));
        printUsage(err);
        return 2;
    }
    const int status = convert(o, sources, out, err);
    // Standard output is flushed before the status is returned, so the printed paths are out
    // before the program exits.
    std::fflush(out);
    return status;
}

}  // namespace lg
