#include "commands/editor_options.h"

#include <cstring>

#include "commands/option_table.h"

namespace lg {
namespace {

enum class Opt { Fit, Timing, Open, Font, Help, Version };

constexpr OptionSpec<Opt> OPTIONS[] = {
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
    {"--open", "FILE",
     "load FILE into the first page(s) at start, without dithering, as the load key\n"
     "for its kind does (TXT picture, GIF or video, DMDF font, picture or PGM);\n"
     "an empty FILE loads nothing",
     Opt::Open},
    {"--font", "SPEC",
     "the font the text key T types with: a DMDF font, a font file (.otb .pcf .bdf\n"
     ".ttf .otf, FILE:pixelsize=N) or a fontconfig pattern such as\n"
     "\"DejaVu Sans:pixelsize=9\"; default Terminus:pixelsize=12",
     Opt::Font},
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
            case Opt::Timing:
                if (lookUp(TIMING_WORDS, value, o.timing)) return true;
                o.problem = "bad value for --timing: \"" + std::string(value) + "\" (frames or source)";
                return false;
            case Opt::Open: o.open = value; return true;
            case Opt::Font:
                if (std::strlen(value) < PATH_BUFFER) {
                    o.font = value;
                    return true;
                }
                o.problem = "bad value for --font: at most " + std::to_string(PATH_BUFFER - 1) + " characters";
                return false;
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
