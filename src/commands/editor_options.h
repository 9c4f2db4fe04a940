// The editor's named options, read before the window toolkit starts: --help and --version
// print without a display, and an unknown option is a usage error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "commands/option_table.h"
#include "core/lumagrid.h"

namespace lg {

struct EditorOptions {
    FitMode fit = FitMode::None;
    Timing timing = Timing::Frames;
    OutputSettings output;           // --output, --panel-fit, --panel-brightness
    bool help = false;
    bool version = false;
    std::string open;                // a file to load at start; empty: none
    std::string font;                // the text key's font; empty: the default
    std::string problem;             // a usage error; empty when the line is fine
    std::vector<char*> rest;         // argv[0] and every argument that is not an option of ours
};

// Takes the options ("--name VALUE", "--name=VALUE", "--flag"; "--" ends them) out of argv.
// What remains goes to the window toolkit and then to the positional x y c b s.
EditorOptions parseEditorOptions(int argc, char** argv);

// The version both programs print for --version.
const char* programVersion();

// The usage: the command line, every option from the one table, the positional arguments.
void printEditorUsage(std::FILE* to);

// The words of --fit, for the converter's table and the file dialogs.
constexpr Word<FitMode> FIT_WORDS[] = {
    {"none", FitMode::None}, {"stretch", FitMode::Stretch}, {"contain", FitMode::Contain}, {"cover", FitMode::Cover}};
// The mode a word names; false when it names none.
bool fitModeFromWord(const char* text, FitMode& mode);
// The words of --timing, for both command lines and the file dialogs.
constexpr Word<Timing> TIMING_WORDS[] = {{"frames", Timing::Frames}, {"source", Timing::Source}};

// The live output's options, shared by the editor's and the converter's tables.
constexpr Word<PanelFit> PANEL_FIT_WORDS[] = {{"scale", PanelFit::Scale}, {"center", PanelFit::Center}};
constexpr int32_t PANEL_BRIGHTNESS_MAX = 15;  // the ZeDMD's own scale, 1..15
// The value of --output, --panel-fit or --panel-brightness (named by `option`) into output;
// false with problem set when it is not one.
//   --output: zedmd (the port found by itself), zedmd:PORT, ddp:HOST, ddp:HOST:PORT,
//             ddp:[IPV6]:PORT
bool applyOutputOption(const std::string& option, const char* value, OutputSettings& output, std::string& problem);
// After every option: the panel options need an output that has them (a ZeDMD; a DDP matrix
// is taken to have the display's size and has no brightness). False with problem.
bool checkOutputOptions(const OutputSettings& output, bool panelfit, std::string& problem);

}  // namespace lg
