// Loading and saving in the real window through the file dialogs: the console prompts the
// editor reads from its standard input, and once the desktop's own dialogs typed into.
// The model beside the window runs the same commands on the same answers, so the window
// must show its pages and the editor's files must hold the core's bytes.
#include <X11/keysym.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "commands/key_map.h"
#include "file_test_support.h"
#include "gif_writer.h"
#include "harness.h"

namespace e2e {
namespace {

using lg::KEY_HOME;
using lg::KEY_END;
using lg::KEY_PAGE_DOWN;
using lg::KEY_PAGE_UP;
using lgtest::readAll;
using lgtest::writeAll;

const std::vector<std::string> CONSOLE = {"LUMAGRID_DIALOGS=console"};

const std::string PAGE_PICTURE = std::string(LUMAGRID_TEST_DATA) + "/pictures/page.png";          // 128 x 32
const std::string WRONG_SIZE_BOX =
    "LoadPic: Resolution does not match the DMD, please change resolution via command line options\n";

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> all;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) all.push_back(entry.path().filename());
    std::sort(all.begin(), all.end());
    return all;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
    return "{" + text + "}";
}

// A fresh folder, removed with everything in it. The editor saves into editor/, the model
// into model/ (see Session::mirror).
struct Scratch : lgtest::ScratchDir {
    Scratch() {
        std::filesystem::create_directory(path / "editor");
        std::filesystem::create_directory(path / "model");
    }
    std::string editor(const std::string& name = "") const { return (path / "editor" / name).string(); }
    std::string model(const std::string& name = "") const { return (path / "model" / name).string(); }
    void mirrorIn(Session& s) const { s.mirror(editor(""), model("")); }
};

// The editor's folder holds exactly `expected`, and the model's folder the same names with
// the same bytes. Saves rename whole files into place, so a file seen is a file complete.
testing::AssertionResult waitForSavedFiles(const Scratch& dir, const std::vector<std::string>& expected) {
    std::string why;
    const auto deadline = Clock::now() + TIMEOUT;
    for (;;) {
        const std::vector<std::string> made = names(dir.editor()), core = names(dir.model());
        if (made != expected) {
            why = "the editor's folder holds " + listed(made);
        } else if (core != expected) {
            why = "the model's folder holds " + listed(core);
        } else {
            why.clear();
            for (const std::string& n : expected) {
                if (readAll(dir.editor(n)) != readAll(dir.model(n))) why = n + " differs from the core's";
            }
            if (why.empty()) return testing::AssertionSuccess();
        }
        if (Clock::now() > deadline) break;
        std::this_thread::sleep_for(Millis(10));
    }
    return testing::AssertionFailure() << "expected the files " << listed(expected) << ": " << why;
}

std::vector<uint8_t> page(const lg::Lumagrid& model, int index) {
    const uint8_t* dots = model.store.pages[index].dots;
    return std::vector<uint8_t>(dots, dots + model.store.pagesize);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ConsoleDialogs, LoadPictureFillsThePageAndWrongSizeOrCancelLeaveItAlone) {
    Session s({}, CONSOLE);
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(at(10), at(10));
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    const std::vector<uint8_t> drawn = page(s.model, 0);

    // One column short: the box, and the page stays as drawn.
    s.answer(NARROW_PICTURE + "\n");
    s.key('j');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.editor.err(), WRONG_SIZE_BOX)) << s.editor.err();
    EXPECT_EQ(page(s.model, 0), drawn);

    // An empty line cancels.
    s.answer("\n");
    s.key('j');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.editor.err(), "Path (empty line cancels): Cancelled.\n")) << s.editor.err();
    EXPECT_EQ(page(s.model, 0), drawn);
    EXPECT_TRUE(s.waitForPicture());

    // The whole page without dithering: the ramp from white to black takes every level.
    s.answer(PAGE_PICTURE + "\n");
    s.key('j');
    ASSERT_TRUE(s.waitForPicture());
    const std::vector<uint8_t> plain = page(s.model, 0);
    EXPECT_EQ(std::set<uint8_t>(plain.begin(), plain.end()), (std::set<uint8_t>{0, 1, 2, 3}));

    // Stucki from the menu scatters the bands.
    s.answer(PAGE_PICTURE + "\n");
    ASSERT_TRUE(s.chooseMenuEntry(14, 'l'));  // "Load Picture/DMDF (Stucki Dithering) 'l'"
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_NE(page(s.model, 0), plain);

    // Each load is one undo step.
    s.key('z');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(page(s.model, 0), plain);
    s.key('z');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(page(s.model, 0), drawn);

    EXPECT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

// Three pages of 32 x 8 dots in 6 levels, in the layout the TXT save writes.
std::string threeTxtPages() {
    std::string text;
    for (int p = 0; p < 3; ++p) {
        if (p > 0) text += "\n";
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 32; ++x) text += char('0' + (x / (p + 2) + y + p) % 6);
            text += "\n";
        }
    }
    return text;
}

TEST(ConsoleDialogs, TxtPagesLoadAndEverySaveWritesTheCoresFiles) {
    Scratch dir;
    const std::string txt = threeTxtPages();
    writeAll(dir.file("three.txt"), txt);
    Session s({"32", "8", "6", "30", "3"}, CONSOLE);
    dir.mirrorIn(s);
    ASSERT_TRUE(s.editor.waitForWindow());

    // From page 1 on, two pages appended; the window stays on page 1.
    s.answer(dir.file("three.txt") + "\n");
    s.key('h');
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(has(s.statusLine(), "(page:1/3 (active:1/3)")) << s.statusLine();
    EXPECT_TRUE(s.waitForStatusLine());
    for (int p = 1; p < 3; ++p) {
        s.special(KEY_PAGE_UP);
        ASSERT_TRUE(s.waitForPicture()) << "page " << p + 1;
    }
    EXPECT_TRUE(s.waitForStatusLine());
    std::string second;
    for (uint8_t v : page(s.model, 1)) second += char('0' + v);
    EXPECT_EQ(second, [&] {
        std::string digits = txt.substr(8 * 33 + 1, 8 * 33);
        digits.erase(std::remove(digits.begin(), digits.end(), '\n'), digits.end());
        return digits;
    }());

    // The whole range as TXT, typed without its extension: one file, the bytes loaded.
    s.answer(dir.editor("all") + "\n");
    s.key('a');
    ASSERT_TRUE(waitForSavedFiles(dir, {"all.txt"}));
    EXPECT_EQ(readAll(dir.editor("all.txt")), txt);

    // Pages 2 and 3 active: numbered files from each command, by key and by menu; the
    // chosen names themselves are not written.
    s.special(KEY_PAGE_DOWN);
    s.special(KEY_HOME);
    EXPECT_TRUE(s.waitForStatusLine());
    EXPECT_TRUE(has(s.statusLine(), "(page:2/3 (active:2/3)")) << s.statusLine();
    s.answer(dir.editor("pic") + "\n");
    s.key('s');
    s.answer(dir.editor("lin.pgm") + "\n");
    ASSERT_TRUE(s.chooseMenuEntry(23, 'd'));  // "Save PGM (Linearized) 'd'"
    s.answer(dir.editor("cells") + "\n");
    ASSERT_TRUE(s.chooseMenuEntry(25, 'b'));  // "Save DMDF from single frame(s) ... 'b'"
    s.answer(dir.editor("font") + "\n");
    s.key(',');
    std::vector<std::string> files = {"all.txt",       "cells000001.dmdf", "cells000002.dmdf", "font000001.dmdf",
                                      "lin000001.pgm", "lin000002.pgm",    "pic000001.pgm",    "pic000002.pgm"};
    ASSERT_TRUE(waitForSavedFiles(dir, files));
    // Six levels spread evenly over 0..255 on the linear scale.
    std::string linear = "P2\n# CREATOR: Lumagrid\n32 8\n255\n";
    for (uint8_t v : page(s.model, 1)) linear += std::to_string(v * 51) + "\n";
    EXPECT_EQ(readAll(dir.editor("lin000001.pgm")), linear);

    // One page active: the chosen name; replacing it asks first, and only "y" replaces it.
    s.special(KEY_END);
    s.answer(dir.editor("one") + "\n");
    s.key('s');
    files.push_back("one.pgm");
    std::sort(files.begin(), files.end());
    ASSERT_TRUE(waitForSavedFiles(dir, files));
    const std::string kept = readAll(dir.editor("one.pgm"));
    s.key('c');
    s.answer(dir.editor("one") + "\nn\n");
    s.key('s');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.editor.err(), dir.editor("one.pgm") + " already exists. Replace it? [y/N] Cancelled.\n"))
        << s.editor.err();
    EXPECT_EQ(readAll(dir.editor("one.pgm")), kept);
    s.answer(dir.editor("one.pgm") + "\ny\n");
    s.key('s');
    ASSERT_TRUE(s.waitForPrompts());
    ASSERT_TRUE(waitForSavedFiles(dir, files));
    EXPECT_NE(readAll(dir.editor("one.pgm")), kept);
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

// Numbered files replace files of their names only after one question; "no" keeps them.
TEST(ConsoleDialogs, ANumberedSaveOverExistingFilesAsksFirst) {
    Scratch dir;
    for (const std::string& folder : {dir.editor(), dir.model()}) {
        writeAll(folder + "/pic000001.pgm", "yesterday's page 2\n");
        writeAll(folder + "/pic000002.pgm", "yesterday's page 3\n");
    }
    Session s({}, CONSOLE);
    dir.mirrorIn(s);
    ASSERT_TRUE(s.editor.waitForWindow());
    s.special(KEY_PAGE_UP);
    s.special(KEY_PAGE_UP);
    s.click(at(3), at(3));  // pages 1 to 3 active, something on the third

    s.answer(dir.editor("pic") + "\nn\n");
    s.key('s');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.editor.err(), "2 of the 3 files exist, the first is pic000001.pgm. Replace them? [y/N] Cancelled.\n"))
        << s.editor.err();
    EXPECT_EQ(names(dir.editor()), (std::vector<std::string>{"pic000001.pgm", "pic000002.pgm"}));
    EXPECT_EQ(readAll(dir.editor("pic000001.pgm")), "yesterday's page 2\n");
    EXPECT_EQ(readAll(dir.editor("pic000002.pgm")), "yesterday's page 3\n");

    s.answer(dir.editor("pic") + "\ny\n");
    s.key('s');
    ASSERT_TRUE(waitForSavedFiles(dir, {"pic000000.pgm", "pic000001.pgm", "pic000002.pgm"}));
    EXPECT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

TEST(ConsoleDialogs, FailedOrCancelledSavesWriteNothingAndTheEditorGoesOn) {
    Scratch dir;
    // A "folder" that is a file: no user, root neither, can create anything in it.
    writeAll(dir.file("notes.txt"), "not a folder\n");
    Session s({}, CONSOLE);
    dir.mirrorIn(s);
    ASSERT_TRUE(s.editor.waitForWindow());

    s.answer(dir.file("notes.txt") + "/pic\n");
    s.key('s');
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(has(s.editor.err(), "Save: Could not write " + dir.file("notes.txt") + "/pic.pgm\n")) << s.editor.err();

    for (char command : {'s', 'd', 'a', 'b', ','}) {
        s.answer("\n");
        s.key(command);
    }
    ASSERT_TRUE(s.waitForPrompts());
    EXPECT_EQ(names(dir.editor()), std::vector<std::string>{});

    // Still editing and saving.
    s.key('c');
    ASSERT_TRUE(s.waitForPicture());
    s.answer(dir.editor("after") + "\n");
    s.key('b');
    ASSERT_TRUE(waitForSavedFiles(dir, {"after.dmdf"}));
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

// The GIF save, by its key and by the menu's last entry: one file for the active range with
// the core's bytes, which loads back with u onto the pages it was saved from.
TEST(ConsoleDialogs, GifKeyAndLastMenuEntrySaveTheRangeAsOneGif) {
    Scratch dir;
    Session s({"32", "8", "4", "20", "2"}, CONSOLE);
    dir.mirrorIn(s);
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(at(3), at(2));
    s.special(KEY_PAGE_UP);  // a second page, appended to the range
    s.key('2');
    s.click(at(20), at(5));
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    const std::vector<uint8_t> first = page(s.model, 0), second = page(s.model, 1);

    s.answer(dir.editor("anim") + "\n");
    s.key('.');
    ASSERT_TRUE(waitForSavedFiles(dir, {"anim.gif"}));
    EXPECT_TRUE(has(s.editor.err(), "Save as (GIF *.gif, default extension .gif)")) << s.editor.err();
    s.answer(dir.editor("menu.gif") + "\n");
    ASSERT_TRUE(s.chooseMenuEntry(61, '.'));  // "Save GIF Animation (1 pixel per dot) '.'"
    ASSERT_TRUE(waitForSavedFiles(dir, {"anim.gif", "menu.gif"}));
    EXPECT_EQ(readAll(dir.editor("anim.gif")), readAll(dir.editor("menu.gif")));

    // Loaded on page 2: pages 2 and 3 are the two saved.
    s.answer(dir.editor("anim.gif") + "\n");
    s.key('u');
    ASSERT_TRUE(s.waitForPicture());
    ASSERT_EQ(s.model.store.pagecount, 3);
    EXPECT_EQ(page(s.model, 1), first);
    EXPECT_EQ(page(s.model, 2), second);
    s.special(KEY_PAGE_UP);
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(s.waitForPrompts());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

// A key pressed in another window of the editor (a dialog), e.g. Return or Alt+R.
void pressIn(Editor& editor, XWindow window, unsigned long keysym, unsigned long modifier = 0) {
    editor.setKeyTarget(window);
    if (modifier) editor.keyWith(modifier, keysym);
    else editor.key(keysym);
    editor.setKeyTarget(0);
}

// Types into a file dialog as a user does: the path into the location field (Ctrl+L) or
// the name field, then Return.
void typePath(Editor& editor, XWindow dialog, const std::string& path, bool locationField) {
    editor.setKeyTarget(dialog);
    if (locationField) editor.keyWith(XK_Control_L, XK_l);
    editor.type(path);
    editor.setKeyTarget(0);
    // Name completion can take a Return that follows the typing at once.
    std::this_thread::sleep_for(Millis(500));
    pressIn(editor, dialog, XK_Return);
}

// ... into the dialog titled `title` once it is up; true once it has closed.
testing::AssertionResult typeIntoDialog(Editor& editor, const std::string& title, const std::string& path,
                                        bool locationField) {
    XWindow dialog;
    if (auto up = editor.waitForWindowNamed(title, dialog); !up) return up;
    typePath(editor, dialog, path, locationField);
    return editor.waitForNoWindowNamed(title);
}

// The narrow picture typed into the open dialog (j): the box with the error comes up and is
// dismissed with Return.
testing::AssertionResult openNarrowAndDismissItsBox(Session& s) {
    s.answerModel(NARROW_PICTURE + "\n");
    s.key('j');
    if (auto typed = typeIntoDialog(s.editor, "Open", NARROW_PICTURE, true); !typed) return typed;
    XWindow box;
    if (auto up = s.editor.waitForWindowNamed("LoadPic", box); !up) return up;
    pressIn(s.editor, box, XK_Return);
    return s.editor.waitForNoWindowNamed("LoadPic");
}

TEST(GtkDialogs, OpenSaveAsAndErrorBoxTakeWhatTheUserTypes) {
    Scratch dir;
    Session s({}, {"LUMAGRID_DIALOGS=gtk", "NO_AT_BRIDGE=1"});
    dir.mirrorIn(s);
    ASSERT_TRUE(s.editor.waitForWindow());
    s.click(at(10), at(10));
    s.park();
    ASSERT_TRUE(s.waitForPicture());
    const std::vector<uint8_t> drawn = page(s.model, 0);

    // The wrong size: the box with the error, dismissed with Return; the page stays.
    ASSERT_TRUE(openNarrowAndDismissItsBox(s));
    EXPECT_EQ(page(s.model, 0), drawn);
    EXPECT_TRUE(has(s.modelPrompts(), WRONG_SIZE_BOX));

    s.answerModel(PAGE_PICTURE + "\n");
    s.key('j');
    ASSERT_TRUE(typeIntoDialog(s.editor, "Open", PAGE_PICTURE, true));
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_NE(page(s.model, 0), drawn);

    // A name without extension gets ".pgm".
    s.answerModel(dir.editor("saved") + "\n");
    s.key('s');
    ASSERT_TRUE(typeIntoDialog(s.editor, "Save As", dir.editor("saved"), false));
    ASSERT_TRUE(waitForSavedFiles(dir, {"saved.pgm"}));

    // The same name again: "saved" does not exist but "saved.pgm" does, so the question
    // comes. Return keeps the old file (the dialog stays up); Replace replaces it.
    const std::string kept = readAll(dir.editor("saved.pgm"));
    s.key('c');
    s.answerModel(dir.editor("saved") + "\ny\n");
    s.key('s');
    XWindow saveAs, question;
    ASSERT_TRUE(s.editor.waitForWindowNamed("Save As", saveAs));
    typePath(s.editor, saveAs, dir.editor("saved"), false);
    ASSERT_TRUE(s.editor.waitForWindowNamed("Confirm Save As", question));
    pressIn(s.editor, question, XK_Return);
    ASSERT_TRUE(s.editor.waitForNoWindowNamed("Confirm Save As"));
    EXPECT_TRUE(s.editor.waitForWindowNamed("Save As", saveAs));
    EXPECT_EQ(readAll(dir.editor("saved.pgm")), kept);
    pressIn(s.editor, saveAs, XK_Return);
    ASSERT_TRUE(s.editor.waitForWindowNamed("Confirm Save As", question));
    pressIn(s.editor, question, XK_r, XK_Alt_L);  // "_Replace"
    ASSERT_TRUE(s.editor.waitForNoWindowNamed("Save As"));
    ASSERT_TRUE(waitForSavedFiles(dir, {"saved.pgm"}));
    EXPECT_NE(readAll(dir.editor("saved.pgm")), kept);
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

// The same question in the desktop's form: the save's own confirmation, Cancel by default.
// It is the only question: the chosen name exists too, but a numbered save never writes it.
TEST(GtkDialogs, ANumberedSaveAsksInTheReplaceConfirmation) {
    Scratch dir;
    for (const std::string& folder : {dir.editor(), dir.model()}) {
        writeAll(folder + "/n000001.pgm", "kept\n");
        writeAll(folder + "/n.pgm", "chosen\n");
    }
    Session s({}, {"LUMAGRID_DIALOGS=gtk", "NO_AT_BRIDGE=1"});
    dir.mirrorIn(s);
    ASSERT_TRUE(s.editor.waitForWindow());
    s.special(KEY_PAGE_UP);
    // The name is typed whole: the name field would complete "n" to the file that exists.

    s.answerModel(dir.editor("n") + "\nn\n");
    s.key('s');
    ASSERT_TRUE(typeIntoDialog(s.editor, "Save As", dir.editor("n.pgm"), false));
    XWindow question;
    ASSERT_TRUE(s.editor.waitForWindowNamed("Confirm Save As", question));
    pressIn(s.editor, question, XK_Return);
    ASSERT_TRUE(s.editor.waitForNoWindowNamed("Confirm Save As"));
    EXPECT_TRUE(has(s.modelPrompts(), "1 of the 2 files exists: n000001.pgm. Replace it? [y/N] Cancelled.\n"));
    s.key('v');  // handled only once the save has returned
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_EQ(names(dir.editor()), (std::vector<std::string>{"n.pgm", "n000001.pgm"}));
    EXPECT_EQ(readAll(dir.editor("n000001.pgm")), "kept\n");

    s.answerModel(dir.editor("n") + "\ny\n");
    s.key('s');
    ASSERT_TRUE(typeIntoDialog(s.editor, "Save As", dir.editor("n.pgm"), false));
    ASSERT_TRUE(s.editor.waitForWindowNamed("Confirm Save As", question));
    pressIn(s.editor, question, XK_r, XK_Alt_L);  // "_Replace"
    ASSERT_TRUE(waitForSavedFiles(dir, {"n.pgm", "n000000.pgm", "n000001.pgm"}));
    EXPECT_EQ(readAll(dir.editor("n.pgm")), "chosen\n");
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

// The open dialog's fit choice starts from the command line's mode: a picture of another
// size is fitted instead of refused.
TEST(GtkDialogs, OpenOffersTheCommandLinesFitMode) {
    Session s({"--fit", "cover"}, {"LUMAGRID_DIALOGS=gtk", "NO_AT_BRIDGE=1"});
    ASSERT_TRUE(s.editor.waitForWindow());
    s.park();
    s.answerModel(NARROW_PICTURE + "\n");
    s.key('j');
    ASSERT_TRUE(typeIntoDialog(s.editor, "Open", NARROW_PICTURE, true));
    EXPECT_FALSE(has(s.modelPrompts(), WRONG_SIZE_BOX));
    EXPECT_NE(page(s.model, 0), std::vector<uint8_t>(s.model.store.pagesize, 0));
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

// A mode chosen in the dialog holds for that load: from None, three steps down the choice
// (reached with one Tab from the file list) is Cover.
TEST(GtkDialogs, OpenTakesTheFitChosenInTheDialog) {
    Session s({}, {"LUMAGRID_DIALOGS=gtk", "NO_AT_BRIDGE=1"});
    ASSERT_TRUE(s.editor.waitForWindow());
    s.park();
    s.model.settings.fit = lg::FitMode::Cover;  // the console form has no choice to make
    s.answerModel(NARROW_PICTURE + "\n");
    s.key('j');
    XWindow dialog;
    ASSERT_TRUE(s.editor.waitForWindowNamed("Open", dialog));
    for (unsigned long k : {XK_Tab, XK_Down, XK_Down, XK_Down}) pressIn(s.editor, dialog, k);
    typePath(s.editor, dialog, NARROW_PICTURE, true);
    ASSERT_TRUE(s.editor.waitForNoWindowNamed("Open"));
    EXPECT_FALSE(has(s.modelPrompts(), WRONG_SIZE_BOX));
    EXPECT_NE(page(s.model, 0), std::vector<uint8_t>(s.model.store.pagesize, 0));
    ASSERT_TRUE(s.waitForPicture());

    // The next dialog starts from the command line's mode again: the same picture is refused.
    s.model.settings.fit = lg::FitMode::None;
    ASSERT_TRUE(openNarrowAndDismissItsBox(s));
    EXPECT_TRUE(has(s.modelPrompts(), WRONG_SIZE_BOX));
    ASSERT_TRUE(s.waitForPicture());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

// The animation keys' dialog offers the timing too, starting from the command line's: a GIF
// of two frames without delays (played as 100 ms each) gives 4 pages a frame.
TEST(GtkDialogs, AnimationOpenOffersTheCommandLinesTiming) {
    lgtest::ScratchDir dir;
    std::vector<uint8_t> dark(128 * 32, 0), light(128 * 32, 255);
    const lgtest::GifBytes bytes = lgtest::greyGif(128, 32, {dark, light});
    const std::string gif = dir.write("two.gif", std::string(bytes.begin(), bytes.end()));
    Session s({"--timing", "source"}, {"LUMAGRID_DIALOGS=gtk", "NO_AT_BRIDGE=1"});
    ASSERT_TRUE(s.editor.waitForWindow());
    s.park();
    s.model.settings.timing = lg::Timing::Source;  // the console form takes the command line's
    s.answerModel(gif + "\n");
    s.key('u');
    ASSERT_TRUE(typeIntoDialog(s.editor, "Open", gif, true));
    ASSERT_EQ(s.model.store.pagecount, 8);
    EXPECT_TRUE(s.waitForStatusLine());
    EXPECT_TRUE(exitsWithZeroOnEsc(s));
}

}  // namespace
}  // namespace e2e
