#include "commands/editor_options.h"

#include <cstring>

namespace lg {
namespace {

enum class Opt { Fit, Open, Help, Version };

struct OptionSpec {
    const char* name;
    const char* value;  // null for a flag
    const char* help;
    Opt id;
};
constexpr OptionSpec OPTIONS[] = {
    {"--fit", "MODE",
     "pictures, GIFs and videos of another size than the display: none (refused),\n"
     "stretch, contain (whole, black bars) or cover (filled, middle cut out); default none",
     Opt::Fit},
    {"--open", "FILE",
     "load FILE into the first page(s) at start, without dithering, as the load key\n"
     "for its kind does (TXT picture, GIF or video, DMDF font, picture or PGM);\n"
     "an empty FILE loads nothing",
     Opt::Open},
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

bool fitModeFromWord(const char* text, FitMode& mode) {
    for (const FitWord& w : FIT_WORDS) {
        if (std::strcmp(w.text, text) == 0) {
            mode = w.mode;
            return true;
        }
    }
    return false;
}

EditorOptions parseEditorOptions(int argc, char** argv) {
    EditorOptions o;
    if (argc > 0) o.rest.push_back(argv[0]);
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (ended || std::strncmp(arg, "--", 2) != 0) {
            o.rest.push_back(arg);
            continue;
        }
        if (arg[2] == '\0') {
            ended = true;
            continue;
        }
        const char* equals = std::strchr(arg, '=');
        const std::string name = equals ? std::string(arg, size_t(equals - arg)) : std::string(arg);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : OPTIONS)
            if (name == s.name) spec = &s;
        if (!spec) {
            o.problem = "unknown option " + name;
            return o;
        }
        const char* value = nullptr;
        if (spec->value) {
            if (equals) value = equals + 1;
            else if (i + 1 < argc) value = argv[++i];
            else {
                o.problem = name + " needs a value " + spec->value;
                return o;
            }
        } else if (equals) {
            o.problem = name + " takes no value";
            return o;
        }
        switch (spec->id) {
            case Opt::Fit:
                if (!fitModeFromWord(value, o.fit)) {
                    o.problem = "bad value for --fit: \"" + std::string(value) + "\" (none, stretch, contain or cover)";
                    return o;
                }
                break;
            case Opt::Open: o.open = value; break;
            case Opt::Help: o.help = true; break;
            case Opt::Version: o.version = true; break;
        }
    }
    return o;
}

void printEditorUsage(std::FILE* to) {
    std::fputs("Usage: lumagrid [OPTIONS] [x y c b s]\n", to);
    for (const OptionSpec& o : OPTIONS) {
        std::string left = o.name;
        if (o.value) left += std::string(" ") + o.value;
        std::fprintf(to, "  %-12s  ", left.c_str());
        for (const char* p = o.help; *p; ++p) {
            std::fputc(*p, to);
            if (*p == '\n') std::fprintf(to, "%16s", "");
        }
        std::fputc('\n', to);
    }
    std::fputs(USAGE_TAIL, to);
}

}  // namespace lg
