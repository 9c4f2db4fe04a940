#include "commands/editor_options.h"

#include "commands/option_table.h"
#include "commands/readers.h"

namespace lg {
namespace {

enum class Opt { Fit, Open, Help, Version };

constexpr size_t HELP_WIDTH = 74;

// Words joined by spaces, a line break before a word that would pass HELP_WIDTH.
std::string wrapped(const std::string& text) {
    std::string out;
    size_t column = 0, at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (column > 0 && column + 1 + word.size() > HELP_WIDTH) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            out += ' ';
            column += 1;
        }
        out += word;
        column += word.size();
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

const OptionSpec<Opt> OPTIONS[] = {
    {"--fit", "MODE",
     "pictures, GIFs, animated WebP and PNG files and videos of another size than the\n"
     "display: none (refused), stretch, contain (whole, black bars) or cover (filled,\n"
     "middle cut out); default none",
     Opt::Fit},
    {"--open", "FILE", OPEN_HELP.c_str(), Opt::Open},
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

EditorOptions parseEditorOptions(int argc, char** argv) {
    EditorOptions o;
    std::vector<int> positional;
    const bool parsed = parseOptions(argc, argv, OPTIONS, positional, o.problem, [&](const OptionSpec<Opt>& spec, const char* value) {
        switch (spec.id) {
            case Opt::Fit:
                if (fitModeFromWord(value, o.fit)) return true;
                o.problem = "bad value for --fit: \"" + std::string(value) + "\" (none, stretch, contain or cover)";
                return false;
            case Opt::Open: o.open = value; return true;
            case Opt::Help: o.help = true; return true;
            case Opt::Version: o.version = true; return true;
        }
        return false;
    });
    if (!parsed) return o;
    if (argc > 0) o.rest.push_back(argv[0]);
    for (int i : positional) o.rest.push_back(argv[i]);
    return o;
}

void printEditorUsage(std::FILE* to) {
    std::fputs("Usage: lumagrid [OPTIONS] [x y c b s]\n", to);
    printOptions(to, OPTIONS, 12);
    std::fputs(USAGE_TAIL, to);
}

}  // namespace lg
