/*
 * These tests check that lg::parseEditorOptions takes the options it knows (fit mode, help,
 * version, file to open, font) out of an argument list and leaves every other argument, including
 * the program name, in rest in its original order. They also check that bad usage fills problem
 * with a message and does not fail silently. The parse helper adds the program name, builds a
 * writable argv over the strings and copies rest back into strings, so each case can be compared
 * by value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/editor_options.h"

namespace {

struct Parsed {
    lg::EditorOptions options;
    std::vector<std::string> rest;
};

// args is taken by value because argv points into its strings. options.rest holds those same
// pointers, so it is copied into std::string before args is destroyed on return.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "lumagrid");
    std::vector<char*> argv;
    // Since C++17, std::string::data() on a non-const string gives the char* that an argv-style
    // array needs.
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p{lg::parseEditorOptions(int(argv.size()), argv.data()), {}};
    for (char* a : p.options.rest) p.rest.emplace_back(a);
    return p;
}

TEST(EditorOptions, OptionsComeOutAndTheRestStaysInOrder) {
    struct Case {
        std::vector<std::string> args;
        lg::FitMode fit;
        bool help, version;
        std::vector<std::string> rest;
    };
    using F = lg::FitMode;
    // These cases cover the separate value form ("--fit cover") and the inline form
    // ("--fit=contain"). A single-dash word such as "-sync" stays in rest. Everything after "--"
    // stays in rest, even "--help".
    const Case cases[] = {
        {{}, F::None, false, false, {"lumagrid"}},
        {{"64", "16", "4", "20", "2"}, F::None, false, false, {"lumagrid", "64", "16", "4", "20", "2"}},
        {{"--fit", "cover", "64", "16", "4", "20", "2"}, F::Cover, false, false, {"lumagrid", "64", "16", "4", "20", "2"}},
        {{"64", "--fit=contain", "-sync", "16"}, F::Contain, false, false, {"lumagrid", "64", "-sync", "16"}},
        {{"--help"}, F::None, true, false, {"lumagrid"}},
        {{"--version", "--fit", "stretch"}, F::Stretch, false, true, {"lumagrid"}},
        {{"--", "--help", "-1"}, F::None, false, false, {"lumagrid", "--help", "-1"}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        // An empty problem means the parser found no usage error.
        EXPECT_EQ(p.options.problem, "");
        EXPECT_EQ(p.options.fit, c.fit);
        EXPECT_EQ(p.options.help, c.help);
        EXPECT_EQ(p.options.version, c.version);
        EXPECT_EQ(p.rest, c.rest);
    }
}

TEST(EditorOptions, UsageErrorsSayWhatIsWrong) {
    // The last case is one character over the 1023 allowed for --font.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--helpme"}, "unknown option --helpme"},
        {{"--fit"}, "--fit needs a value MODE"},
        {{"--fit", "zoom"}, "bad value for --fit: \"zoom\" (none, stretch, contain or cover)"},
        {{"--help=yes"}, "--help takes no value"},
        {{"64", "--open"}, "--open needs a value FILE"},
        {{"--font", std::string(1024, 'f')}, "bad value for --font: at most 1023 characters"},
    };
    for (const auto& [args, problem] : cases) EXPECT_EQ(parse(args).options.problem, problem);
}

// A launcher gives "--open=%f" and drops the %f when it has no file.
TEST(EditorOptions, OpenTakesAFileAndAnEmptyOneMeansNone) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--open", "a b.gif", "64"}, "a b.gif"},
        {{"--open=/x/--fit"}, "/x/--fit"},
        {{"--open="}, ""},
        {{}, ""},
    };
    for (const auto& [args, open] : cases) {
        const Parsed p = parse(args);
        EXPECT_EQ(p.options.problem, "");
        EXPECT_EQ(p.options.open, open);
    }
    // A font value with a colon and an equals sign is kept whole; it is not split as "name=value".
    EXPECT_EQ(parse({"--font", "DejaVu Sans:pixelsize=9", "64"}).options.font, "DejaVu Sans:pixelsize=9");
}

}  // namespace
