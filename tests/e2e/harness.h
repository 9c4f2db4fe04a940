// End-to-end harness: the real editor in a real window on a private Xvfb, driven with XTest
// and read back with XGetImage and WM_NAME. Every wait polls against a deadline and returns
// an AssertionResult that says what it was waiting for, so a broken editor fails a test
// rather than hanging it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs_console.h"
#include "commands/startup.h"

// Xlib stays out of this header: its macros (None, Status, Bool) collide with core names.
typedef struct _XDisplay Display;

namespace e2e {

using XWindow = unsigned long;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Generous: the machine is shared and the editor renders in software.
constexpr Millis TIMEOUT{30000};

// The Xvfb of this test run (1280 x 2600 x 24, tall enough for the whole pop-up menu),
// started on first use on a display it picks itself, and stopped when the run ends.
Display* xDisplay();
const std::string& xDisplayName();

// Top-level windows created on the server since `since` (a count from windowCreations()).
uint64_t windowCreations();

// Where the editor's window is moved: freeglut puts it at (-1, -1) and no window manager
// moves it, so a capture would miss its first row and column.
constexpr int WINDOW_X = 16;
constexpr int WINDOW_Y = 16;
// A pointer position off every window the editor can have (zoomed in once at most).
constexpr int PARK_X = 1270;
constexpr int PARK_Y = 1590;

// Window coordinate of the centre of dot column or row `dot` at the start size.
constexpr int at(int dot) { return 4 * dot + 2; }

// A picture one dot narrower than the default display (127 x 32): refused unless fitted.
inline const std::string NARROW_PICTURE = std::string(LUMAGRID_TEST_DATA) + "/pictures/page-narrow.png";

// A capture: 0x00RRGGBB, row-major, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Writes a binary PPM, for looking at a failure.
void writePpm(const Image& image, const std::string& path);

struct ExitStatus {
    bool exited = false;  // false: killed by a signal
    int code = 0;         // exit status, or the signal number
};

// One run of build/lumagrid with pipes on its standard streams. The destructor kills it if
// it is still running.
class Editor {
public:
    // args: the command line after the program's name; env: extra NAME=value entries. Without
    // XDG_STATE_HOME or LUMAGRID_RECOVERY among them the recovery copy is off.
    explicit Editor(std::vector<std::string> args = {}, std::vector<std::string> env = {});
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    pid_t pid() const { return pid_; }
    XWindow window() const { return window_; }

    // Finds the window, moves it to (WINDOW_X, WINDOW_Y), waits until it is viewable there,
    // a display pass has run (it sets the title) and it holds the keyboard focus, and parks
    // the pointer off it. The pass may not have reached the screen yet: compare pictures
    // with Session::waitForPicture, which polls.
    testing::AssertionResult waitForWindow(Millis timeout = TIMEOUT);

    // Standard streams. What the editor wrote so far (drained without blocking).
    const std::string& out();
    const std::string& err();
    void writeStdin(const std::string& text);
    void closeStdin();
    testing::AssertionResult waitForOut(const std::string& text, Millis timeout = TIMEOUT);
    testing::AssertionResult waitForErr(const std::string& text, Millis timeout = TIMEOUT);

    // Process end.
    std::optional<ExitStatus> exitStatus();  // nullopt while it runs
    testing::AssertionResult waitForExit(ExitStatus& status, Millis timeout = TIMEOUT);

    // Window state.
    std::string title();
    testing::AssertionResult waitForTitle(const std::string& expected, Millis timeout = TIMEOUT);
    testing::AssertionResult waitForTitleMatching(const std::function<bool(const std::string&)>& pred,
                                                  const std::string& what, Millis timeout = TIMEOUT);
    bool size(int& width, int& height);
    testing::AssertionResult waitForSize(int width, int height, Millis timeout = TIMEOUT);
    // The window's pixels; false when it cannot be read (not viewable, off screen).
    bool capture(Image& image);

    // Input through XTest, as a user's. Keys go to the focused window; the focus is set
    // on the editor before each key.
    void key(unsigned long keysym);  // a keysym; Shift is held when the keysym needs it
    void keyWith(unsigned long modifier, unsigned long keysym);  // e.g. XK_Control_L, XK_l
    void type(const std::string& text);  // one key per character ('\x1b' is Esc)
    void moveTo(int x, int y);           // window coordinates
    void button(unsigned button, bool down);
    void park();  // pointer off the window
    void focus();  // on the key target
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void closeWindow();

    // Another viewable top-level window of this editor (a dialog), titled exactly `name`.
    testing::AssertionResult waitForWindowNamed(const std::string& name, XWindow& found, Millis timeout = TIMEOUT);
    // ... until no such window is viewable any more.
    testing::AssertionResult waitForNoWindowNamed(const std::string& name, Millis timeout = TIMEOUT);
    // Where keys go from now on: a window from waitForWindowNamed, or 0 for the editor's.
    void setKeyTarget(XWindow target) { keyTarget_ = target; }

private:
    void pump();
    XWindow findWindowNamed(const std::string& name);
    testing::AssertionResult poll(const std::function<bool()>& done, const std::function<std::string()>& what,
                                  Millis timeout);

    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1, stderr_ = -1;
    std::string out_, err_;
    std::optional<ExitStatus> status_;
    XWindow window_ = 0;
    XWindow keyTarget_ = 0;
};

// The keysym of a character as the editor's keyboard callback sees it.
unsigned long keysymOf(char c);
// The keysym of one of the editor's special keys (lg::KEY_*).
unsigned long keysymOfSpecial(int key);

// Compares a capture with the texel image of `model` under the pixel mapping of the start
// size: window pixel column c (1..4*xres) shows texel column c-1, row r (0..4*yres-1) texel
// row r, the leftmost column and the bottom row black. Pixels the pulsing frames can touch
// (around model's cursor and selection) are left out.
testing::AssertionResult matchesTexels(const Image& image, lg::Lumagrid& model);

// Whether window pixel (c, r) lies where the cursor frame around model's cursor can be
// drawn, at the start size; ... or any pulsing frame: the cursor's or the outline of the
// selection.
bool nearCursorFrame(int c, int r, const lg::Lumagrid& model);
bool nearPulsingFrame(int c, int r, const lg::Lumagrid& model);

struct Pixel {
    int c, r;
    uint32_t colour;
};
// Every pixel of a start-size capture that is not what the texel image puts there.
std::vector<Pixel> differingPixels(const Image& image, lg::Lumagrid& model);

// The editor and a core instance with the same settings, driven in lockstep: each action
// is sent to the window as X input and applied to the model through the same handler the
// editor's callback calls, so the model says what the window must show.
//
// The model's file dialogs are the console prompts; it decodes pictures and videos like the
// editor. Its prompts read the lines given by answer() or answerModel(), so a load reads
// the same file and a save writes the core's own files, into a folder of its own when the
// chosen path lies in the mirrored folder (see mirror()).
class Session {
public:
    explicit Session(std::vector<std::string> args = {}, std::vector<std::string> env = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Editor editor;
    lg::Lumagrid model;

    void key(char c);      // a character key
    void special(int key);  // lg::KEY_*
    void keys(const std::string& text) { for (char c : text) key(c); }
    void moveTo(int x, int y);  // passive motion
    // Buttons counted as X does: 1 left, 2 middle, 3 right. The model sees Shift at a press
    // or release when shift() holds it.
    void press(int x, int y, unsigned button = 1);
    void dragTo(int x, int y);  // motion with a button held
    void release(int x, int y, unsigned button = 1);
    void click(int x, int y, unsigned button = 1);  // press and release at (x, y)
    void drag(const std::vector<std::pair<int, int>>& points);  // press at the first, release at the last
    void shift(bool down);  // the left Shift key
    void ctrl(char letter);  // Ctrl and a lower-case letter
    void park() { editor.park(); }  // leaves the window: the cursor stays
    // Right button on the window at (x, y), then a left click on row `row` of the pop-up
    // menu (counted from 1 at the top). The model runs what the row is expected to run:
    // character key `key`, or nothing for 0. The pointer then returns to (x, y).
    testing::AssertionResult chooseMenuEntry(int row, char key, int x = 4, int y = 4);
    // ... or special key `key` (lg::KEY_*).
    testing::AssertionResult chooseMenuEntrySpecial(int row, int key, int x = 4, int y = 4);
    // The toolkit resized the window (zoom).
    void resized(int width, int height);

    // The window shows the model's current page, schemes and cursor.
    testing::AssertionResult waitForPicture(Millis timeout = TIMEOUT);
    // The title shows the model's status line.
    testing::AssertionResult waitForStatusLine(Millis timeout = TIMEOUT);
    std::string statusLine() const;

    // Lines for the dialogs of the next commands (each ending in a line break): written to
    // the editor's standard input for its console prompts, and given to the model's.
    void answer(const std::string& lines);
    // ... to the model's alone, while the editor's dialogs are driven with X input.
    void answerModel(const std::string& lines);
    // Paths under editorFolder in the answers stand for the same paths under modelFolder
    // in the model's, so both can save the same names without meeting.
    void mirror(const std::string& editorFolder, const std::string& modelFolder);
    // All the model's prompts have printed so far, its folder shown as the editor's.
    std::string modelPrompts();
    // The editor's standard error holds the same prompts and messages as the model's: its
    // dialogs have read what they were answered.
    testing::AssertionResult waitForPrompts(Millis timeout = TIMEOUT);

private:
    int modifiers() const;
    testing::AssertionResult clickMenuRow(int row, int x, int y);
    void runKey(unsigned char c);
    void runSpecial(int key);

    std::FILE* answers_ = nullptr;  // the read end the model's prompts take lines from
    int answersFd_ = -1;            // ... and its write end
    std::FILE* prompts_ = nullptr;  // what the model's prompts print, in promptText_
    char* promptText_ = nullptr;
    size_t promptSize_ = 0;
    lg::ConsoleStreams streams_;
    std::string editorFolder_, modelFolder_;
};

// Esc ends the editor with status 0.
testing::AssertionResult exitsWithZeroOnEsc(Session& s);

}  // namespace e2e
