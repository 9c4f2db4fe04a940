/*
 * Tests the console dialogs by feeding scripted answers through a temporary input file and
 * capturing everything they print in a memory stream. Each test checks both the result (path,
 * choice or text) and the wording shown. TempFolder supplies real files and folders for the
 * existence checks, and builds paths of exact lengths around the 1023-character limit. Console
 * wires the two streams into a DialogService and starts its path buffer at "untouched", so a
 * cancelled dialog can be seen to leave it alone. completeSavePath is also checked directly for
 * its default-extension rules.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/dialog_paths.h"
#include "platform/dialogs_console.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for the files a dialog looks at, removed with the test.
struct TempFolder : lgtest::ScratchDir {
    // An empty file of that name.
    std::string file(const std::string& name) const { return write(name, ""); }
    // `name` in this folder, written with "./" steps to exactly `length` characters.
    std::string padded(const std::string& name, size_t length) const {
        std::string p = path.string() + "/";
        while (p.size() + name.size() + 2 <= length) p += "./";
        if (p.size() + name.size() < length) p += "/";  // "//" names the same folder
        return p + name;
    }
};

// The console dialogs reading `input` and writing into a string.
struct Console {
    // Holds the scripted input: the constructor writes it here and rewinds, so the dialogs read it
    // like a typed reply.
    std::FILE* in = std::tmpfile();
    char* text = nullptr;
    size_t size = 0;
    // open_memstream keeps `text` and `size` current only after a flush or close, which is why
    // output() flushes first.
    std::FILE* out = open_memstream(&text, &size);
    lg::ConsoleStreams streams{in, out};
    lg::DialogService dialogs = lg::consoleDialogs(&streams);
    // Sentinel: tests expect it unchanged whenever a dialog returns false.
    char path[lg::PATH_BUFFER] = "untouched";

    explicit Console(const std::string& input) {
        std::fwrite(input.data(), 1, input.size(), in);
        // Without the rewind the read position would sit after the input, and every dialog would
        // see end of input at once.
        std::rewind(in);
    }
    ~Console() {
        std::fclose(in);
        // The memstream buffer may be freed only after its stream is closed, so `text` is released
        // last.
        std::fclose(out);
        std::free(text);
    }
    std::string output() {
        std::fflush(out);
        return std::string(text, size);
    }
    bool open(lg::FitMode* fit = nullptr) {
        static const lg::FileFilter filters[] = {{"All", "*.*"}, {"PGM", "*.pgm"}, {"DMDF", "*.dmdf"}};
        // The count 3 must match the filter table above; the dialog prints the filters in that
        // order.
        return dialogs.askOpenPath(dialogs.user, filters, 3, path, fit, nullptr);
    }
    bool save(const char* defaultext = "pgm", bool confirm = true) {
        return dialogs.askSavePath(dialogs.user, {"PGM", "*.pgm"}, defaultext, confirm, path);
    }
};

// The prompt asks for no fit mode: the command line's stays.
TEST(ConsoleDialogs, OpenPrintsTheFiltersInOrderAndReturnsAnExistingFile) {
    TempFolder folder;
    const std::string file = folder.file("pic.png");
    Console console(file + "\n");
    lg::FitMode fit = lg::FitMode::Cover;
    ASSERT_TRUE(console.open(&fit));
    EXPECT_EQ(file, console.path);
    // The console prompt leaves `fit` as it was passed in, so Cover survives.
    EXPECT_EQ(fit, lg::FitMode::Cover);
    EXPECT_NE(std::string::npos, console.output().find("All *.*, PGM *.pgm, DMDF *.dmdf"));
}

TEST(ConsoleDialogs, OpenTakesPathsUpTo1023CharactersAndAWindowsLineEnd) {
    TempFolder folder;
    folder.file("pic.png");
    // 1022 and 1023 cover both padded() branches, the even one and the one with a "//" step. The
    // "\r" of the Windows line end must be dropped before the file is looked up.
    for (size_t length : {1022u, 1023u}) {
        const std::string typed = folder.padded("pic.png", length);
        ASSERT_EQ(length, typed.size());
        Console console(typed + "\r\n");
        ASSERT_TRUE(console.open()) << typed.size();
        EXPECT_EQ(typed, console.path);
    }
}

TEST(ConsoleDialogs, OpenCancelsWithoutAnExistingFileOfAtMost1023Characters) {
    TempFolder folder;
    folder.file("pic.png");
    struct Case {
        const char* what;
        std::string input;
        const char* says;  // in the output, or nullptr
    };
    // The first case cancels on the empty line even though a valid path follows, since one dialog
    // reads only one line. Both long cases must be rejected for length before any lookup.
    const Case cases[] = {
        {"empty line", "\n" + folder.path.string() + "/pic.png\n", nullptr},
        {"end of input", "", nullptr},
        {"missing file", folder.path.string() + "/nothing.png\n", "does not exist"},
        {"folder", folder.path.string() + "\n", "is a folder"},
        {"1024 characters", folder.padded("pic.png", 1024) + "\n", "at most 1023 characters"},
        {"far too long", std::string(5000, 'x') + "\n", "at most 1023 characters"},
    };
    for (const Case& c : cases) {
        Console console(c.input);
        EXPECT_FALSE(console.open()) << c.what;
        EXPECT_STREQ("untouched", console.path) << c.what;
        if (c.says) {
            EXPECT_NE(std::string::npos, console.output().find(c.says)) << c.what << ": " << console.output();
        }
    }
}

// The 2000-character line must be consumed whole by the second open(); otherwise its remainder
// would be read as the third answer, and the file path would never be reached.
TEST(ConsoleDialogs, EachDialogReadsOneLineSoScriptedAnswersStayInStep) {
    TempFolder folder;
    const std::string file = folder.file("pic.png");
    Console console(folder.path.string() + "/nothing.png\n" + std::string(2000, 'x') + "\n" + file + "\n");
    EXPECT_FALSE(console.open());
    EXPECT_FALSE(console.open());
    ASSERT_TRUE(console.open());
    EXPECT_EQ(file, console.path);
}

TEST(SavePath, DefaultExtensionIsAppendedToANameWithoutOne) {
    struct Case {
        const char* typed;
        const char* defaultext;
        const char* final;
    };
    // The extension is looked for only after the last slash and not as a leading dot. An empty or
    // null default appends nothing, and a trailing slash is left as typed.
    const Case cases[] = {
        {"frame", "pgm", "frame.pgm"},
        {"frame.txt", "pgm", "frame.txt"},  // the user's own extension stands
        {"frame.PGM", "pgm", "frame.PGM"},
        {"frame.", "pgm", "frame.pgm"},
        {"a.b/frame", "pgm", "a.b/frame.pgm"},  // a dot in a folder name is no extension
        {".frame", "dmdf", ".frame.dmdf"},      // nor is the dot of a hidden file
        {"/tmp/x/frame.1", "pgm", "/tmp/x/frame.1"},
        {"frame", "", "frame"},
        {"frame", nullptr, "frame"},
        {"folder/", "pgm", "folder/"},
    };
    for (const Case& c : cases) {
        char path[lg::PATH_BUFFER];
        ASSERT_TRUE(lg::completeSavePath(c.typed, c.defaultext, path)) << c.typed;
        EXPECT_STREQ(c.final, path) << c.typed;
    }
}

// 1019 + ".pgm" = 1023 fits, while 1020 + ".pgm" = 1024 does not. A name with its own extension is
// measured as typed: 1019 + ".txt" = 1023 passes, 1020 + ".txt" = 1024 fails.
TEST(SavePath, TheFinalPathHoldsAtMost1023Characters) {
    char path[lg::PATH_BUFFER];
    EXPECT_TRUE(lg::completeSavePath(std::string(1019, 'a').c_str(), "pgm", path));
    EXPECT_EQ(1023u, std::string(path).size());
    EXPECT_FALSE(lg::completeSavePath(std::string(1020, 'a').c_str(), "pgm", path));
    EXPECT_TRUE(lg::completeSavePath((std::string(1019, 'a') + ".txt").c_str(), "pgm", path));
    EXPECT_FALSE(lg::completeSavePath((std::string(1020, 'a') + ".txt").c_str(), "pgm", path));
}

TEST(ConsoleDialogs, SaveAppendsTheDefaultExtensionAndShowsTheFilter) {
    TempFolder folder;
    Console console(folder.path.string() + "/frame\n");
    ASSERT_TRUE(console.save());
    EXPECT_EQ(folder.path.string() + "/frame.pgm", console.path);
    EXPECT_NE(std::string::npos, console.output().find("PGM *.pgm, default extension .pgm"));
    EXPECT_EQ(std::string::npos, console.output().find("Replace"));
}

TEST(ConsoleDialogs, SaveAsksBeforeReplacingTheFinalPath) {
    TempFolder folder;
    folder.file("frame.pgm");
    folder.file("plain");  // exists only as typed, not with the extension appended
    struct Case {
        std::string input;
        bool saved;
        bool asked;
        std::string path;
    };
    // The question names the path after the extension is added, so "frame" asks about frame.pgm.
    // "plain" exists but plain.pgm does not, so nothing is asked. A refusal, an empty answer or
    // end of input at the question cancels and leaves the buffer untouched.
    const Case cases[] = {
        {folder.path.string() + "/frame\ny\n", true, true, folder.path.string() + "/frame.pgm"},
        {folder.path.string() + "/frame.pgm\nYes\n", true, true, folder.path.string() + "/frame.pgm"},
        {folder.path.string() + "/frame\nn\n", false, true, "untouched"},
        {folder.path.string() + "/frame\n\n", false, true, "untouched"},
        {folder.path.string() + "/frame\n", false, true, "untouched"},  // end of input
        {folder.path.string() + "/plain\n", true, false, folder.path.string() + "/plain.pgm"},
    };
    const std::string question = folder.path.string() + "/frame.pgm already exists. Replace it?";
    for (const Case& c : cases) {
        Console console(c.input);
        EXPECT_EQ(c.saved, console.save()) << c.input;
        EXPECT_EQ(c.path, console.path) << c.input;
        EXPECT_EQ(c.asked, console.output().find(question) != std::string::npos) << c.input << console.output();
    }
    // A save that never writes the chosen name (numbered files) does not ask about it.
    Console numbered(folder.path.string() + "/frame\n");
    // With confirm false, the existing frame.pgm is not asked about and the save still succeeds.
    EXPECT_TRUE(numbered.save("pgm", false));
    EXPECT_EQ(numbered.output().find(question), std::string::npos) << numbered.output();
}

TEST(ConsoleDialogs, ReplaceQuestionTakesOnlyYes) {
    const char* question = "2 of the 3 files exist, the first is p000001.pgm. Replace them?";
    struct Case {
        const char* input;
        bool replace;
    };
    // Only answers starting with y or Y count as yes, with a "\r" allowed. An empty line or end of
    // input refuses, and "Cancelled." is printed only on a refusal.
    const Case cases[] = {{"y\n", true}, {"Y\r\n", true}, {"yes\n", true}, {"n\n", false}, {"\n", false}, {"", false}};
    for (const Case& c : cases) {
        Console console(c.input);
        EXPECT_EQ(console.dialogs.confirmReplace(console.dialogs.user, question), c.replace) << c.input;
        EXPECT_EQ(console.output(), std::string(question) + " [y/N] " + (c.replace ? "" : "Cancelled.\n")) << c.input;
    }
}

TEST(ConsoleDialogs, SaveCancelsForAFolderOrAPathTooLong) {
    TempFolder folder;
    fs::create_directory(folder.path.string() + "/pics.pgm");
    // The cases are an empty line, end of input, "pics" (whose final name pics.pgm is an existing
    // folder), and a typed path of 1021 characters. That last one reaches 1025 once ".pgm" is
    // appended, so it fails only because of the extension.
    const std::string inputs[] = {"\n", "", folder.path.string() + "/pics\n", folder.path.string() + "/" + std::string(1020 - folder.path.string().size(), 'a') + "\n"};
    for (const std::string& input : inputs) {
        Console console(input);
        EXPECT_FALSE(console.save()) << input;
        EXPECT_STREQ("untouched", console.path) << input;
    }
}

TEST(ConsoleDialogs, TextIsOneLineAfterTheFont) {
    struct Case { std::string typed; bool given; std::string text; };
    const Case cases[] = {
        {"GAME OVER\r\nnext\n", true, "GAME OVER"},
        {"\xC3\x9C" "ber\n", true, "\xC3\x9C" "ber"},
        {"\n", false, ""},
        {"", false, ""},
        {std::string(1024, 'x') + "\n", false, ""},
    };
    // One line is taken and its "\r" dropped; UTF-8 bytes pass through unchanged. A line of 1024
    // characters cancels like an empty one and leaves request.text empty. rfind(…, 0) == 0 checks
    // that the output starts with the font line and the prompt.
    for (const Case& c : cases) {
        Console console(c.typed);
        lg::TextRequest request;
        request.fontresolved = "Terminus Medium, 12 dots high";
        EXPECT_EQ(console.dialogs.askText(console.dialogs.user, &request), c.given) << c.typed;
        EXPECT_EQ(std::string(request.text), c.text);
        EXPECT_EQ(console.output().rfind("Text in Terminus Medium, 12 dots high\nText (empty line cancels): ", 0), 0u);
    }
}

TEST(ConsoleDialogs, ErrorBoxIsTitleColonText) {
    Console console("");
    console.dialogs.showError(console.dialogs.user,
                              "Resolution does not match the DMD, please change resolution via command line options", "LoadPic");
    // showError prints "title: text" and a newline, with no prompt and nothing read.
    EXPECT_EQ("LoadPic: Resolution does not match the DMD, please change resolution via command line options\n", console.output());
}

// The recovery copies are listed, then one answer is read per copy: r restores (where the
// copy can be), d discards, anything else keeps; the end of input keeps the rest.
TEST(ConsoleDialogs, RecoveryReadsOneAnswerPerCopy) {
    using lg::RecoveryChoice;
    struct Case {
        std::string input;
        std::vector<RecoveryChoice> choices;
    };
    // The third offer cannot be restored, so an R for it stays Keep. A final "r" with no newline
    // still counts, and answers missing at end of input keep their copies.
    const Case cases[] = {
        {"r\nd\nk\n", {RecoveryChoice::Restore, RecoveryChoice::Discard, RecoveryChoice::Keep}},
        {"D\n\nR\n", {RecoveryChoice::Discard, RecoveryChoice::Keep, RecoveryChoice::Keep}},  // 3 cannot be restored
        {"x\nr", {RecoveryChoice::Keep, RecoveryChoice::Restore, RecoveryChoice::Keep}},
        {"", {RecoveryChoice::Keep, RecoveryChoice::Keep, RecoveryChoice::Keep}},
    };
    for (const Case& c : cases) {
        Console console(c.input);
        // The middle field marks whether a copy can be restored; the choice field is the output
        // that askRecovery overwrites.
        lg::RecoveryOffer offers[] = {{"written 2025-01-02 13:04, 3 pages", true, RecoveryChoice::Keep},
                                      {"written 2025-01-01 09:00, 1 page", true, RecoveryChoice::Keep},
                                      {"written 2024-12-31 23:59, 2 pages; start lumagrid 8 2 4 20 2 to restore it",
                                       false, RecoveryChoice::Keep}};
        console.dialogs.askRecovery(console.dialogs.user, offers, 3);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(offers[i].choice, c.choices[i]) << c.input << " copy " << i + 1;
        const std::string said = console.output();
        // The copies are listed in offer order, numbered from 1 and indented by two spaces, before
        // any answer is read.
        EXPECT_NE(said.find("  1. written 2025-01-02 13:04, 3 pages\n  2. written 2025-01-01 09:00, 1 page\n  3. "),
                  std::string::npos)
            << said;
    }
}

}  // namespace
