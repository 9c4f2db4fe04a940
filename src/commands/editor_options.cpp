/*
 * Reads the editor's named options out of argv through the shared option table, checking each
 * value as it arrives, and keeps every other argument for the window toolkit. The parse callback
 * dispatches on each row's Opt tag, and the three live-output options share applyOutputOption.
 * checkOutputOptions runs only after the whole line is read, because a panel option may come
 * before --output. The same table, including the wrapped --open text, also feeds printEditorUsage.
 */
#include "commands/editor_options.h"

#include <cstring>

#include "commands/option_table.h"
#include "commands/readers.h"

namespace lg {
namespace {

// One tag per row of OPTIONS, so the parse callback can switch on row.id rather than compare
// names.
enum class Opt { Fit, Timing, Open, Font, Output, PanelFit, PanelBrightness, Help, Version };

constexpr size_t HELP_WIDTH = 74;

// Words joined by spaces, a line break before a word that would pass HELP_WIDTH.
std::string wrapped(const std::string& text) {
    std::string out;
    size_t column = 0, at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // For example, a 6-letter word at column 70 gives 70 + 1 + 6 = 77, which is past 74, so it
        // starts a new line. A word longer than HELP_WIDTH at column 0 is kept whole.
        if (column > 0 && column + 1 + word.size() > HELP_WIDTH) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            out += ' ';
            column += 1;
        }
        out += word;
        column += word.size();
        // Steps over exactly one space, so two spaces in a row yield an empty word joined by an
        // extra space.
        at = end + 1;
    }
    return out;
}

// The kinds --open tells apart, with the endings of the reader table.
const std::string OPEN_HELP = wrapped(
    "load FILE into the first page(s) at start, without dithering, as the load key for its kind does: h for a "
    "TXT picture (" + endingsOf({LoadKind::Txt}) + "); u for an animation or video (" + endingsOf({LoadKind::Animation}) +
    "), an animated .png or a full-page .dmdf font; j for anything else (a PGM file or a picture: " +
    endingsOf({LoadKind::Picture, LoadKind::ByPngFrames}) + ", ...; a .dmdf font sheet); an empty FILE loads nothing");

// Dynamic initialisation follows definition order within this file, so OPEN_HELP is already built
// when its c_str() is stored here. The --output, --panel-fit and --panel-brightness names must
// match the strings applyOutputOption compares against.
const OptionRow<Opt> OPTIONS[] = {
    {"--fit", "MODE",
     "pictures, GIFs, animated WebP and PNG files and videos of another size than the\n"
     "display: none (refused), stretch, contain (whole, black bars) or cover (filled,\n"
     "middle cut out); default none",
     Opt::Fit},
    {"--timing", "MODE",
     "frames (one page per frame of an animation) or source (pages on the 25 ms beat of\n"
     "playback, so the animation keeps its speed); the start of the open dialog's\n"
     "choice; default frames",
     Opt::Timing},
    {"--open", "FILE", OPEN_HELP.c_str(), Opt::Open},
    {"--font", "FONT",
     "the font the text key T types with: a DMDF font, a font file (.otb .pcf .bdf\n"
     ".ttf .otf, FILE:pixelsize=N) or a fontconfig pattern such as\n"
     "\"DejaVu Sans:pixelsize=9\"; default Terminus:pixelsize=12",
     Opt::Font},
    {"--output", "DEVICE",
     "show the window on a LED panel too, from the start (F7 stops and starts\n"
     "it): zedmd (a ZeDMD on USB, its port found), zedmd:PORT (zedmd:/dev/ttyUSB0)\n"
     "or ddp:HOST[:PORT] (WLED and other DDP matrices, port 4048 unless given)",
     Opt::Output},
    {"--panel-fit", "MODE",
     "a ZeDMD of another size than the display: scale (dots grown to whole\n"
     "LEDs and centred, the default) or center (one LED per dot, centred)",
     Opt::PanelFit},
    {"--panel-brightness", "N", "the ZeDMD's own brightness, 1 to 15 (default: as the panel is set)",
     Opt::PanelBrightness},
    {"--help", nullptr, "this text", Opt::Help},
    {"--version", nullptr, "the program's version", Opt::Version},
};

constexpr const char* USAGE_TAIL =
    "\n"
    "x y c b s: dots across, dots down, number of brightness levels (at most 256), brightness\n"
    "of the darkest level in percent, stencil colour counted from 1 (default 128 32 4 20 2).\n"
    "Give all five or none; any other count takes the defaults. Window toolkit options\n"
    "(-display, -geometry, ...) are taken too.\n";

}  // namespace

const char* programVersion() { return LUMAGRID_VERSION; }

bool fitModeFromWord(const char* text, FitMode& mode) { return lookUp(FIT_WORDS, text, mode); }

namespace {

// Rejects empty text and any text that would not fit OUTPUT_TARGET together with its null; the
// null is copied too.
bool copyTarget(const std::string& text, OutputSettings& output) {
    if (text.empty() || text.size() >= OUTPUT_TARGET) return false;
    std::memcpy(output.target, text.c_str(), text.size() + 1);
    return true;
}

bool parsePort(const std::string& text, uint16_t& port) {
    // Five digits at most keeps std::stol from overflowing, and the range check then refuses "0"
    // and "65536".
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long value = std::stol(text);
    if (value < 1 || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

// ddp:HOST, ddp:HOST:PORT, ddp:[IPV6] and ddp:[IPV6]:PORT; a bare IPv6 address (two colons
// or more) is a host without a port.
bool parseDdp(const std::string& rest, OutputSettings& output) {
    // Traces: "wled.local:4049" has one colon and splits into host and port. "fe80::1" has two
    // colons, so it is all host. "[::1]:4049" yields host "::1" and port "4049". "[::1]x" and
    // "[::1]:" are refused.
    std::string host = rest, port;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return false;
            port = rest.substr(close + 2);
            if (port.empty()) return false;
        }
    } else if (const size_t colon = rest.find(':'); colon != std::string::npos && rest.find(':', colon + 1) == std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (port.empty()) return false;
    }
    // The default is set before parsing; parsePort overwrites it only when a port is given and
    // valid.
    output.port = DDP_DEFAULT_PORT;
    return copyTarget(host, output) && (port.empty() || parsePort(port, output.port));
}

}  // namespace

bool applyOutputOption(const std::string& option, const char* value, OutputSettings& output, std::string& problem) {
    const std::string text = value;
    const std::string bad = "bad value for " + option + ": \"" + text + "\"";
    if (option == "--output") {
        // Clearing the target first means a later --output replaces an earlier one rather than
        // keeping its old target.
        output.target[0] = '\0';
        if (text == "zedmd") {
            output.kind = OutputKind::Zedmd;
            return true;
        }
        // "zedmd:" with nothing after it fails copyTarget and falls through to the error below.
        if (text.rfind("zedmd:", 0) == 0 && copyTarget(text.substr(6), output)) {
            output.kind = OutputKind::Zedmd;
            return true;
        }
        if (text.rfind("ddp:", 0) == 0 && parseDdp(text.substr(4), output)) {
            output.kind = OutputKind::Ddp;
            return true;
        }
        // A refused --output leaves no kind set, so checkOutputOptions sees no output.
        output.kind = OutputKind::None;
        // The comma operator stores the message and then yields false.
        return problem = bad + " (zedmd, zedmd:PORT or ddp:HOST[:PORT])", false;
    }
    if (option == "--panel-fit") {
        return lookUp(PANEL_FIT_WORDS, value, output.fit) || (problem = bad + " (scale or center)", false);
    }
    // --panel-brightness
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < 1 || std::stoi(text) > PANEL_BRIGHTNESS_MAX) {
        // Two digits at most keeps std::stoi safe. For example, "07" is accepted as 7, while "0",
        // "16" and "100" are refused.
        return problem = bad + " (1 to 15)", false;
    }
    output.brightness = std::stoi(text);
    return true;
}

bool checkOutputOptions(const OutputSettings& output, bool panelfit, std::string& problem) {
    // A brightness of 0 or more counts as set. The panelfit flag records whether --panel-fit
    // appeared at all, since output.fit by itself is not consulted.
    if (output.kind == OutputKind::None && (panelfit || output.brightness >= 0)) {
        return problem = "--panel-fit and --panel-brightness need --output", false;
    }
    if (output.kind == OutputKind::Ddp && output.brightness >= 0) {
        return problem = "--panel-brightness needs a zedmd output (DDP has no brightness)", false;
    }
    if (output.kind == OutputKind::Ddp && panelfit) {
        return problem = "--panel-fit needs a zedmd output (a DDP matrix gets the display's size)", false;
    }
    return true;
}

EditorOptions parseEditorOptions(int argc, char** argv) {
    EditorOptions o;
    std::vector<int> positional;
    bool panelfit = false;
    const bool parsed = parseOptions(argc, argv, OPTIONS, positional, o.problem, [&](const OptionRow<Opt>& row, const char* value) {
        switch (row.id) {
            case Opt::Fit:
                if (fitModeFromWord(value, o.fit)) return true;
                o.problem = "bad value for --fit: \"" + std::string(value) + "\" (none, stretch, contain or cover)";
                return false;
            case Opt::Timing:
                if (lookUp(TIMING_WORDS, value, o.timing)) return true;
                o.problem = "bad value for --timing: \"" + std::string(value) + "\" (frames or source)";
                return false;
            case Opt::Open: o.open = value; return true;
            case Opt::Font:
                // Strictly less than PATH_BUFFER, so the name still fits a path buffer with its
                // null.
                if (std::strlen(value) < PATH_BUFFER) {
                    o.font = value;
                    return true;
                }
                o.problem = "bad value for --font: at most " + std::to_string(PATH_BUFFER - 1) + " characters";
                return false;
            // Marks --panel-fit as seen, then shares the output handler, which tells the three
            // options apart by row.name.
            case Opt::PanelFit: panelfit = true; [[fallthrough]];
            case Opt::Output:
            case Opt::PanelBrightness: return applyOutputOption(row.name, value, o.output, o.problem);
            case Opt::Help: o.help = true; return true;
            case Opt::Version: o.version = true; return true;
        }
        return false;
    });
    // On any usage error, rest stays empty and problem holds the message.
    if (!parsed || !checkOutputOptions(o.output, panelfit, o.problem)) return o;
    // argv[0] comes first, then the non-option arguments in their original order. These are
    // pointers into argv, so argv must outlive the result.
    if (argc > 0) o.rest.push_back(argv[0]);
    for (int i : positional) o.rest.push_back(argv[i]);
    return o;
}

void printEditorUsage(std::FILE* to) {
    std::fputs("Usage: lumagrid [OPTIONS] [x y c b s]\n", to);
    printOptions(to, OPTIONS, 20);
    std::fputs(USAGE_TAIL, to);
}

}  // namespace lg
