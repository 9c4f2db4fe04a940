/*
 * Runs one Xvfb server per test process and starts the editor under it with its standard streams
 * piped. It drives the editor with XTEST key, button and pointer events, and compares captures of
 * its window with the texel image of a model Lumagrid. Session pairs an Editor with that model:
 * each key, click or console answer goes first to the real window or standard input, then to the
 * model's own handler, with the editor's folder mapped to the model's in answers and back in
 * prompts. Every wait polls at POLL_INTERVAL until its condition holds or its timeout passes,
 * reading the editor's output as it goes. The server starts on the first call that needs the
 * display, and a global test environment stops it after the last test.
 */
#include "harness.h"

// Core headers before Xlib's: its macros (None, Status) would rewrite their names.
#include "commands/editor_options.h"
#include "commands/key_map.h"
#include "core/settings.h"
#include "display/preview.h"
#include "display/texel_image.h"
#include "display/title.h"
#include "test_app.h"
#include "platform/animation_webp.h"
#include "platform/picture_pixbuf.h"
#include "platform/video_ffmpeg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

// The process environment that environmentWith copies for every spawned child.
extern char** environ;

namespace e2e {
namespace {

// The step of every polling loop in this file: each wait checks its condition about a hundred
// times a second.
constexpr Millis POLL_INTERVAL{10};

void sleepFor(Millis ms) { std::this_thread::sleep_for(ms); }

// fork + exec with the given standard streams (-1: /dev/null) and environment. The child
// dies with the test process, so a crashed test leaves no server or editor behind.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in, int out,
            int err, int keepFd = -1) {
    // Argument and environment arrays are built before the fork, so the child needs no allocation
    // before execve; each is null-terminated as execve requires.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // Taken before the fork so the child can tell whether its parent has already died.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // If the parent died between fork and prctl, the death signal would never come, so the child
    // checks its parent and exits with 127 instead of living on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // Every stream given as -1 is pointed at /dev/null rather than left as an inherited
    // descriptor.
    const int devnull = open("/dev/null", O_RDWR);
    dup2(in >= 0 ? in : devnull, 0);
    dup2(out >= 0 ? out : devnull, 1);
    dup2(err >= 0 ? err : devnull, 2);
    // Clearing close-on-exec lets this one descriptor survive execve; Xvfb's -displayfd pipe is
    // opened with O_CLOEXEC and needs this to reach the server.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execve(args[0], args.data(), envp.data());
    // Only reached if execve failed; _exit skips the atexit handlers and the stdio buffers the
    // child copied from the test process.
    _exit(127);
}

// Copies the process environment, drops each entry whose name an extra entry sets, then appends
// the extras, so "DISPLAY=:5" replaces an inherited "DISPLAY=:0" instead of standing beside it.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    auto overridden = [&](const char* entry) {
        const char* eq = std::strchr(entry, '=');
        // The compared prefix includes the '=', so "DISPLAY=" does not match an entry such as
        // "DISPLAYX=1"; an entry without '=' is compared whole.
        const size_t len = eq ? size_t(eq - entry) + 1 : std::strlen(entry);
        for (const std::string& e : extra) {
            if (e.compare(0, len, entry, len) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        if (!overridden(*e)) env.emplace_back(*e);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// ---- The X server ----

int lastXError = 0;
// Records the error code instead of letting Xlib's default handler end the test process; callers
// reset lastXError to 0, make the request, sync, and then read it.
int recordXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

// The one X server: pid and name (":N") of the Xvfb process, the test's own connection to it, and
// the count of top-level windows created so far.
struct XServer {
    pid_t pid = -1;
    std::string name;
    Display* display = nullptr;
    uint64_t creations = 0;

    void start() {
        int fds[2];
        // Close-on-exec on both ends keeps other children from inheriting the pipe; only Xvfb gets
        // the write end, through spawn's keepFd.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            std::fprintf(stderr, "e2e: pipe failed\n");
            std::exit(1);
        }
        const std::string fd = std::to_string(fds[1]);
        // -displayfd lets Xvfb choose a free display and report its number; -noreset keeps the
        // server from resetting when its last client disconnects between tests.
        pid = spawn({"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1280x2600x24", "-nolisten", "tcp",
                     "-noreset"},
                    environmentWith({}), -1, -1, -1, fds[1]);
        // The parent closes its copy of the write end, so a read returns end of file once Xvfb
        // exits instead of waiting for the deadline.
        close(fds[1]);
        // Xvfb writes its display number and a line break once it accepts connections.
        std::string number;
        const auto deadline = Clock::now() + TIMEOUT;
        while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            // End of file or a read error means Xvfb exited before reporting a display.
            if (n <= 0) break;
            number.append(buf, size_t(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            std::fprintf(stderr, "e2e: Xvfb did not report a display (is the xvfb package installed?)\n");
            stop();
            std::exit(1);
        }
        // The report "3\n" gives the display name ":3".
        name = ":" + number.substr(0, number.find('\n'));
        display = XOpenDisplay(name.c_str());
        if (!display) {
            std::fprintf(stderr, "e2e: cannot open Xvfb display %s\n", name.c_str());
            stop();
            std::exit(1);
        }
        XSetErrorHandler(recordXError);
        int event, error, major, minor;
        // XTEST is required: every key, button and pointer event in these tests is faked through
        // it.
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
            std::fprintf(stderr, "e2e: Xvfb has no XTEST extension\n");
            stop();
            std::exit(1);
        }
        // Top-level CreateNotify events reach this connection's queue only through this mask on
        // the root window; windowCreations counts them.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }

    // SIGTERM first, then up to 5 s of polling for the exit, then SIGKILL and a blocking wait, so
    // no server outlives the test run.
    void stop() {
        if (display) XCloseDisplay(display);
        display = nullptr;
        if (pid > 0) {
            kill(pid, SIGTERM);
            const auto deadline = Clock::now() + Millis(5000);
            while (waitpid(pid, nullptr, WNOHANG) == 0) {
                if (Clock::now() > deadline) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                    break;
                }
                sleepFor(POLL_INTERVAL);
            }
        }
        pid = -1;
    }
};

// Shared by all tests in the process; start runs only once the display is first needed.
XServer server;

struct ServerEnvironment : testing::Environment {
    // Runs once after the last test, so the server lives across every test in the run.
    void TearDown() override { server.stop(); }
};
testing::Environment* const serverEnvironment = testing::AddGlobalTestEnvironment(new ServerEnvironment);

// Starts the server on first use; later calls return the running one.
XServer& theServer() {
    if (!server.display) server.start();
    return server;
}

// ---- Window lookup ----

bool windowPid(Display* d, Window w, pid_t& pid) {
    // Interned once for the process, which holds because there is only one server and one
    // connection.
    static const Atom netWmPid = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    // Asks for one 32-bit CARDINAL; Xlib returns format-32 data as an array of long, hence the
    // read through unsigned long.
    if (XGetWindowProperty(d, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32) {
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        found = true;
    }
    // The property data is freed whether or not it held a usable pid.
    if (data) XFree(data);
    return found;
}

// Reads WM_NAME; a window without one gives an empty string.
std::string windowName(Display* d, Window w) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(d, w, &name) && name) result = name;
    if (name) XFree(name);
    return result;
}

// The editor's top-level window: the one with its pid, or else one titled "=Lumagrid..."
// (the menu window carries neither).
Window findEditorWindow(Display* d, pid_t pid) {
    // Only direct children of the root are examined. A window with a pid counts only when the pid
    // is the editor's and the title starts with "=Lumagrid"; a window with no pid counts by its
    // title alone, and the match by pid is preferred.
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    Window byName = 0, byPid = 0;
    for (unsigned i = 0; i < count; ++i) {
        pid_t p;
        if (windowPid(d, children[i], p)) {
            if (p == pid && windowName(d, children[i]).rfind("=Lumagrid", 0) == 0) byPid = children[i];
        } else if (windowName(d, children[i]).rfind("=Lumagrid", 0) == 0) {
            byName = children[i];
        }
    }
    if (children) XFree(children);
    return byPid ? byPid : byName;
}

// Gives the window's origin in root coordinates; XSync makes any error for a vanished window
// arrive before lastXError is read.
bool windowOrigin(Display* d, Window w, int& x, int& y) {
    Window child;
    lastXError = 0;
    const bool ok = XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XSync(d, False);
    return ok && lastXError == 0;
}

// ---- Pixels ----

int maskShift(unsigned long mask) {
    // Counts the zero bits below the mask, e.g. 0x00FF00 gives 8; a zero mask gives 0.
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Scales one colour channel to 0..255: with a 5-bit mask 0x1F, a value of 31 gives 255 and 16
// gives 16*255/31 = 131.
uint32_t channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const unsigned long v = (pixel & mask) >> maskShift(mask);
    const unsigned long max = mask >> maskShift(mask);
    return uint32_t(v * 255 / max);
}

// Six hex digits of an RGB colour, e.g. 0xFF8000 prints "FF8000".
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", v);
    return buf;
}

}  // namespace

// Both calls start the server if no test has yet.
Display* xDisplay() { return theServer().display; }
const std::string& xDisplayName() { return theServer().name; }

// Drains every pending event on the test's connection, counting CreateNotify for windows made
// directly under the root; other events are dropped. The count is cumulative since the server
// started, so callers compare two readings.
uint64_t windowCreations() {
    Display* d = xDisplay();
    XSync(d, False);
    while (XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(d)) ++server.creations;
    }
    return server.creations;
}

// Writes a binary P6 file from the 0xRRGGBB pixels; if the file cannot be opened it writes nothing
// and reports nothing.
void writePpm(const Image& image, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    for (uint32_t p : image.pixels) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

// ---- Editor ----

Editor::Editor(std::vector<std::string> args, std::vector<std::string> env) {
    // Ignoring SIGPIPE makes a write to the standard input of an editor that has exited fail with
    // an error instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    const std::string& display = xDisplayName();
    // Events already queued belong to earlier editors; draining them here keeps the next
    // windowCreations reading from counting them.
    windowCreations();  // drain what earlier editors left in the queue
    int in[2], out[2], err[2];
    // The pipes are close-on-exec, but the copies spawn makes with dup2 onto 0, 1 and 2 are not,
    // so only those reach the editor.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    // execve uses argv[0] as the path of the program to run.
    std::vector<std::string> argv{LUMAGRID_EDITOR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // The recovery copy stays out of the home folder unless a test gives it a folder.
    const bool recovery = std::any_of(env.begin(), env.end(), [](const std::string& e) {
        return e.rfind("XDG_STATE_HOME=", 0) == 0 || e.rfind("LUMAGRID_RECOVERY=", 0) == 0;
    });
    // Added only when the test set neither variable, so a test that chooses a recovery folder
    // keeps it.
    if (!recovery) env.push_back("LUMAGRID_RECOVERY=off");
    // These entries replace any inherited ones of the same names through environmentWith.
    env.insert(env.begin(), {"DISPLAY=" + display, "LIBGL_ALWAYS_SOFTWARE=1", "GSETTINGS_BACKEND=memory"});
    // In a sanitized build the editor's leak check is off: Mesa's software renderer keeps
    // allocations to the end, made from modules it has unloaded by then, so their stacks can
    // be neither read nor suppressed. Every other check stays; the core's leaks are caught by
    // the unit tests and the converter.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // An existing ASAN_OPTIONS of "abort_on_error=1" becomes "abort_on_error=1:detect_leaks=0";
    // unset or empty gives "detect_leaks=0".
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    pid_ = spawn(argv, environmentWith(env), in[0], out[1], err[1]);
    // The parent closes the child's ends, so reads of stdout and stderr reach end of file once the
    // editor exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    // Non-blocking, so pump returns at once when the editor has written nothing new.
    fcntl(stdout_, F_SETFL, O_NONBLOCK);
    fcntl(stderr_, F_SETFL, O_NONBLOCK);
}

Editor::~Editor() {
    // exitStatus reaps an editor that has already ended; only one still running is killed and
    // waited for.
    if (pid_ > 0 && !exitStatus()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {stdin_, stdout_, stderr_}) {
        if (fd >= 0) close(fd);
    }
}

// Appends everything readable now on stdout and stderr to out_ and err_; a read of 0 (end of file)
// or -1 (nothing waiting) ends each loop.
void Editor::pump() {
    char buf[4096];
    for (auto [fd, text] : {std::pair{stdout_, &out_}, std::pair{stderr_, &err_}}) {
        if (fd < 0) continue;
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) text->append(buf, size_t(n));
    }
}

// The whole stdout since the editor started; the text is never cleared.
const std::string& Editor::out() {
    pump();
    return out_;
}
const std::string& Editor::err() {
    pump();
    return err_;
}

// Loops over partial writes and retries on EINTR; any other failure, such as the editor having
// exited, is reported as a test failure.
void Editor::writeStdin(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(stdin_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ADD_FAILURE() << "cannot write to the editor's standard input: " << std::strerror(errno);
            return;
        }
        done += size_t(n);
    }
}

// After this the editor reads end of file on its standard input.
void Editor::closeStdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
}

// Checks without blocking and caches the result once the process has been reaped; code is the exit
// status if the editor exited, else the signal number.
std::optional<ExitStatus> Editor::exitStatus() {
    if (status_ || pid_ <= 0) return status_;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? ExitStatus{true, WEXITSTATUS(raw)} : ExitStatus{false, WTERMSIG(raw)};
    }
    return status_;
}

// Reads the editor's output before each check so done() sees fresh text; what() is built only when
// the wait fails.
testing::AssertionResult Editor::poll(const std::function<bool()>& done, const std::function<std::string()>& what,
                                      Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        pump();
        if (done()) return testing::AssertionSuccess();
        if (Clock::now() > deadline) {
            return testing::AssertionFailure() << "timed out after " << timeout.count() << " ms waiting for " << what()
                                               << "\n  editor stderr: " << err_;
        }
        sleepFor(POLL_INTERVAL);
    }
}

// The whole stdout so far must equal text exactly, not merely contain it.
testing::AssertionResult Editor::waitForOut(const std::string& text, Millis timeout) {
    return poll([&] { return out_ == text; },
                [&] { return "stdout \"" + text + "\"; it is \"" + out_ + "\""; }, timeout);
}

testing::AssertionResult Editor::waitForErr(const std::string& text, Millis timeout) {
    return poll([&] { return err_ == text; },
                [&] { return "stderr \"" + text + "\"; it is \"" + err_ + "\""; }, timeout);
}

// One more pump after the exit collects the last output written before it.
testing::AssertionResult Editor::waitForExit(ExitStatus& status, Millis timeout) {
    auto r = poll([&] { return exitStatus().has_value(); }, [] { return std::string("the editor to exit"); },
                  timeout);
    if (r) {
        pump();
        status = *status_;
    }
    return r;
}

// Finds the window, moves it to WINDOW_X, WINDOW_Y, waits until it is shown there and has been
// drawn once, parks the pointer and waits for the focus. Each step shares one deadline and gives
// up early if the editor exits.
testing::AssertionResult Editor::waitForWindow(Millis timeout) {
    Display* d = xDisplay();
    const auto deadline = Clock::now() + timeout;
    auto failure = [&](const std::string& what) {
        pump();
        auto f = testing::AssertionFailure() << what << "\n  editor stdout: \"" << out_ << "\"\n  editor stderr: \""
                                             << err_ << "\"";
        if (status_) f << "\n  editor exited (" << (status_->exited ? "status " : "signal ") << status_->code << ")";
        return f;
    };
    auto waitUntil = [&](const std::function<bool()>& done) {
        while (!done()) {
            if (exitStatus() || Clock::now() > deadline) return false;
            pump();
            sleepFor(POLL_INTERVAL);
        }
        return true;
    };
    if (!waitUntil([&] { return (window_ = findEditorWindow(d, pid_)) != 0; })) {
        return failure("no editor window appeared");
    }
    // Pointer coordinates in moveTo are window coordinates offset by this place, so clicks land
    // only once the window stands here.
    XMoveWindow(d, window_, WINDOW_X, WINDOW_Y);
    XSync(d, False);
    if (!waitUntil([&] {
            XWindowAttributes a;
            int x, y;
            lastXError = 0;
            return XGetWindowAttributes(d, window_, &a) && lastXError == 0 && a.map_state == IsViewable &&
                   windowOrigin(d, window_, x, y) && x == WINDOW_X && y == WINDOW_Y;
        })) {
        return failure("the editor window was not shown at its new place");
    }
    // Start-up titles the window "=Lumagrid="; every display pass retitles it.
    if (!waitUntil([&] { return title() != "=Lumagrid=" && title().rfind("=Lumagrid=", 0) == 0; })) {
        return failure("no display pass (title \"" + title() + "\")");
    }
    park();
    focus();
    // Focus is asked for again on each check until the window has taken it.
    if (!waitUntil([&] {
            Window w;
            int revert;
            XGetInputFocus(d, &w, &revert);
            if (w != window_) focus();
            return w == window_;
        })) {
        return failure("the editor window did not take the focus");
    }
    return testing::AssertionSuccess();
}

// Empty when no window has been found or reading its name raised an X error.
std::string Editor::title() {
    if (!window_) return {};
    lastXError = 0;
    std::string name = windowName(xDisplay(), window_);
    return lastXError ? std::string() : name;
}

// last keeps the title seen at the final check, for the failure message.
testing::AssertionResult Editor::waitForTitle(const std::string& expected, Millis timeout) {
    std::string last;
    return poll([&] { return (last = title()) == expected; },
                [&] { return "title \"" + expected + "\"; last seen \"" + last + "\""; }, timeout);
}

testing::AssertionResult Editor::waitForTitleMatching(const std::function<bool(const std::string&)>& pred,
                                                      const std::string& what, Millis timeout) {
    std::string last;
    return poll([&] { return pred(last = title()); },
                [&] { return what + "; last title \"" + last + "\""; }, timeout);
}

// The window's inner size; false when no window is known or the query fails.
bool Editor::size(int& width, int& height) {
    XWindowAttributes a;
    lastXError = 0;
    if (!window_ || !XGetWindowAttributes(xDisplay(), window_, &a) || lastXError) return false;
    width = a.width;
    height = a.height;
    return true;
}

testing::AssertionResult Editor::waitForSize(int width, int height, Millis timeout) {
    int w = 0, h = 0;
    return poll([&] { return size(w, h) && w == width && h == height; },
                [&] {
                    return "window size " + std::to_string(width) + "x" + std::to_string(height) + "; it is " +
                           std::to_string(w) + "x" + std::to_string(h);
                },
                timeout);
}

// Reads the whole window into image, row after row (index r*w+c), as 0xRRGGBB; false when the size
// or the image cannot be read.
bool Editor::capture(Image& image) {
    Display* d = xDisplay();
    int w, h;
    if (!size(w, h)) return false;
    lastXError = 0;
    XImage* x = XGetImage(d, window_, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    XSync(d, False);
    if (!x || lastXError) {
        if (x) XDestroyImage(x);
        return false;
    }
    image.width = w;
    image.height = h;
    image.pixels.resize(size_t(w) * size_t(h));
    // Depth 24 comes as 32 bits per pixel, each line bytes_per_line long.
    const bool direct = x->bits_per_pixel == 32 && x->byte_order == LSBFirst && x->red_mask == 0xFF0000 &&
                        x->green_mask == 0xFF00 && x->blue_mask == 0xFF;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            uint32_t p;
            if (direct) {
                std::memcpy(&p, x->data + size_t(r) * size_t(x->bytes_per_line) + size_t(c) * 4, 4);
                p &= 0xFFFFFF;
            } else {
                const unsigned long v = XGetPixel(x, c, r);
                p = channel(v, x->red_mask) << 16 | channel(v, x->green_mask) << 8 | channel(v, x->blue_mask);
            }
            image.pixels[size_t(r) * size_t(w) + size_t(c)] = p;
        }
    }
    XDestroyImage(x);
    return true;
}

// Focuses the key target if one is set, else the editor window; errors are recorded in lastXError
// but not returned.
void Editor::focus() {
    Display* d = xDisplay();
    lastXError = 0;
    XSetInputFocus(d, keyTarget_ ? keyTarget_ : window_, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
}

// Looks for a viewable top-level window with exactly this title, skipping the editor's main window
// and any window whose pid belongs to another process; windows without a pid are accepted. The
// first match is returned.
XWindow Editor::findWindowNamed(const std::string& name) {
    Display* d = xDisplay();
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XWindow found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        pid_t p;
        lastXError = 0;
        if (children[i] == window_ || !XGetWindowAttributes(d, children[i], &a) || lastXError ||
            a.map_state != IsViewable || (windowPid(d, children[i], p) && p != pid_)) {
            continue;
        }
        if (windowName(d, children[i]) == name) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

testing::AssertionResult Editor::waitForWindowNamed(const std::string& name, XWindow& found, Millis timeout) {
    return poll([&] { return (found = findWindowNamed(name)) != 0; },
                [&] { return "a window titled \"" + name + "\""; }, timeout);
}

testing::AssertionResult Editor::waitForNoWindowNamed(const std::string& name, Millis timeout) {
    return poll([&] { return findWindowNamed(name) == 0; },
                [&] { return "the window titled \"" + name + "\" to close"; }, timeout);
}

// Focuses first, so the fake events go to the current key target.
void Editor::key(unsigned long keysym) {
    Display* d = xDisplay();
    focus();
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (!code) {
        ADD_FAILURE() << "no key on this keyboard gives keysym 0x" << std::hex << keysym;
        return;
    }
    // Shift is held when the keysym sits on the key's shifted level but not its plain one: 'A'
    // shares its key with 'a', level 0 gives 'a' and level 1 gives 'A', so Shift goes down around
    // it.
    const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != keysym && XkbKeycodeToKeysym(d, code, 0, 1) == keysym;
    const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
    // Sends the queued fake events to the server before returning.
    XSync(d, False);
}

// The modifier is held across the key's press and release; the failure names whichever keysym has
// no key.
void Editor::keyWith(unsigned long modifier, unsigned long keysym) {
    Display* d = xDisplay();
    focus();
    const KeyCode mod = XKeysymToKeycode(d, modifier);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (!mod || !code) {
        ADD_FAILURE() << "no key on this keyboard gives keysym 0x" << std::hex << (mod ? keysym : modifier);
        return;
    }
    XTestFakeKeyEvent(d, mod, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XTestFakeKeyEvent(d, mod, False, CurrentTime);
    XSync(d, False);
}

void Editor::type(const std::string& text) {
    // Each character goes through key(), so characters that need Shift get it.
    for (char c : text) key(keysymOf(c));
}

void Editor::moveTo(int x, int y) {
    Display* d = xDisplay();
    // x and y are window coordinates, offset by the place waitForWindow moved the window to.
    XTestFakeMotionEvent(d, DefaultScreen(d), WINDOW_X + x, WINDOW_Y + y, CurrentTime);
    XSync(d, False);
}

void Editor::button(unsigned b, bool down) {
    Display* d = xDisplay();
    XTestFakeButtonEvent(d, b, down, CurrentTime);
    XSync(d, False);
}

void Editor::park() {
    Display* d = xDisplay();
    // PARK_X and PARK_Y are root coordinates, used as they are without the window offset.
    XTestFakeMotionEvent(d, DefaultScreen(d), PARK_X, PARK_Y, CurrentTime);
    XSync(d, False);
}

// Asks the editor to close in the way a window manager's close button does: a WM_PROTOCOLS message
// carrying WM_DELETE_WINDOW.
void Editor::closeWindow() {
    Display* d = xDisplay();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window_, False, NoEventMask, &event);
    XSync(d, False);
}

// Maps a character to the keysym that types it; the cast keeps bytes above 127 from turning into
// negative values.
unsigned long keysymOf(char c) {
    switch (c) {
        case 27: return XK_Escape;
        case 127: return XK_Delete;
        case '\n':
        case '\r': return XK_Return;
        case '\t': return XK_Tab;
        case '\b': return XK_BackSpace;
        default: return static_cast<unsigned char>(c);  // Latin-1 keysyms are the character codes
    }
}

unsigned long keysymOfSpecial(int key) {
    switch (key) {
        case lg::KEY_LEFT: return XK_Left;
        case lg::KEY_UP: return XK_Up;
        case lg::KEY_RIGHT: return XK_Right;
        case lg::KEY_DOWN: return XK_Down;
        case lg::KEY_PAGE_UP: return XK_Page_Up;
        case lg::KEY_PAGE_DOWN: return XK_Page_Down;
        case lg::KEY_HOME: return XK_Home;
        case lg::KEY_END: return XK_End;
        // Function keys rely on lg::KEY_F1 onwards being consecutive, as XK_F1 onwards are: KEY_F1
        // + 4 gives XK_F5.
        default: return XK_F1 + unsigned(key - lg::KEY_F1);
    }
}

// ---- Comparison ----

// The pulsing frame is a line loop around the cursor dot in projection units (0..4*xres-1
// across the window's width, 0..4*yres-1 up its height); a one-pixel line lights pixels
// whose centres lie within half a pixel of it, so 1.5 pixels is a safe band.
namespace {

// Whether window pixel (c, r) lies where the frame around dots left..right, top..bottom can
// be drawn at the start size.
bool nearFrame(int c, int r, const lg::Lumagrid& m, int left, int top, int right, int bottom) {
    // The window's start size is 4*xres+1 by 4*yres+1 pixels, and sx, sy scale projection units to
    // pixels. With xres 128, yres 32 and the frame around dot (0,0): x0 = -1*513/511 ≈ -1.0, x1 =
    // 4*513/511 ≈ 4.0; y0 = 129 - 128*129/127 ≈ -1.0, y1 = 129 - 123*129/127 ≈ 4.1.
    const int width = 4 * m.settings.xres + 1, height = 4 * m.settings.yres + 1;
    const double sx = double(width) / (4.0 * m.settings.xres - 1);
    const double sy = double(height) / (4.0 * m.settings.yres - 1);
    const double x0 = (4.0 * left - 1) * sx, x1 = (4.0 * right + 4) * sx;
    // Window rows count down while projection units count up, so y is measured from the bottom
    // edge.
    const double y0 = height - 4.0 * (m.settings.yres - top) * sy;
    const double y1 = height - (4.0 * (m.settings.yres - bottom) - 5) * sy;
    const double px = c + 0.5, py = r + 0.5;
    constexpr double band = 1.5;
    // Outside the frame's rectangle grown by the band the pixel cannot be on the frame; inside it,
    // it must lie within the band of one of the four edges.
    if (px < x0 - band || px > x1 + band || py < y0 - band || py > y1 + band) return false;
    return std::fabs(px - x0) <= band || std::fabs(px - x1) <= band || std::fabs(py - y0) <= band ||
           std::fabs(py - y1) <= band;
}

}  // namespace

// The pulsing frame is a line loop around the cursor dot in projection units (0..4*xres-1
// across the window's width, 0..4*yres-1 up its height); a one-pixel line lights pixels
// whose centres lie within half a pixel of it, so 1.5 pixels is a safe band.
bool nearCursorFrame(int c, int r, const lg::Lumagrid& m) {
    // The cursor's frame encloses the one dot under the cursor.
    const int cx = m.editor.cursorx, cy = m.editor.cursory;
    return nearFrame(c, r, m, cx, cy, cx, cy);
}

// Also allows the outline of the drawing's outlined rectangle; a width of 0 means there is none.
bool nearPulsingFrame(int c, int r, const lg::Lumagrid& m) {
    if (nearCursorFrame(c, r, m)) return true;
    const lg::DotRect o = lg::outlinedRect(m.drawing, m.editor, m.store);
    return o.width > 0 && nearFrame(c, r, m, o.x, o.y, o.x + o.width - 1, o.y + o.height - 1);
}

namespace {

// What the texel image puts at window pixel (c, r) at the start size.
uint32_t expectedPixel(const lg::Lumagrid& model, int c, int r) {
    // The texel image is drawn one column to the right and has 4*yres rows, so column 0 and the
    // last row are expected black. With xres 128, pixel (1,0) shows texel 0; the top byte of each
    // texel is masked off.
    const int xres = model.settings.xres, yres = model.settings.yres;
    if (c < 1 || r >= 4 * yres) return 0;
    return model.image.texels[size_t(r) * size_t(4 * xres) + size_t(c - 1)] & 0xFFFFFF;
}

// The comparison holds only at the start size; a resized window fails here before any pixel is
// compared.
testing::AssertionResult startSize(const Image& image, const lg::Lumagrid& model) {
    const int width = 4 * model.settings.xres + 1, height = 4 * model.settings.yres + 1;
    if (image.width == width && image.height == height) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "capture is " << image.width << "x" << image.height << ", expected " << width
                                       << "x" << height;
}

}  // namespace

// Rebuilds the model's texels before comparing; a capture of another size also gives an empty
// list, so matchesTexels checks the size first.
std::vector<Pixel> differingPixels(const Image& image, lg::Lumagrid& model) {
    std::vector<Pixel> pixels;
    if (!startSize(image, model)) return pixels;
    lgtest::buildTexels(model);
    for (int r = 0; r < image.height; ++r) {
        for (int c = 0; c < image.width; ++c) {
            if (image.at(c, r) != expectedPixel(model, c, r)) pixels.push_back({c, r, image.at(c, r)});
        }
    }
    return pixels;
}

// Pixels near the cursor's or the outline's frame are skipped, since the frame pulses; the rest
// must match exactly, and the first five are reported.
testing::AssertionResult matchesTexels(const Image& image, lg::Lumagrid& model) {
    if (auto size = startSize(image, model); !size) return size;
    size_t wrong = 0;
    std::ostringstream first;
    for (const Pixel& p : differingPixels(image, model)) {
        if (nearPulsingFrame(p.c, p.r, model)) continue;
        if (++wrong <= 5) {
            first << "\n  pixel (" << p.c << "," << p.r << ")";
            // Window pixel (9,5) is in dot ((9-1)/4, 5/4) = (2,1); column 0 and the last row
            // belong to no dot.
            if (p.c >= 1 && p.r < image.height - 1) first << " dot (" << (p.c - 1) / 4 << "," << p.r / 4 << ")";
            first << ": expected " << hex(expectedPixel(model, p.c, p.r)) << ", shows " << hex(p.colour);
        }
    }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels differ from the page's texel image" << first.str();
}

// ---- Session ----

namespace {

// The settings the editor derives from its command line, once its own options and then
// glutInit have taken theirs out.
lg::Settings settingsFor(std::vector<std::string> args) {
    // Options without a value are dropped alone; the ones in withValue also drop the value after
    // them, so {"-geometry", "600x200", "32"} leaves {"lumagrid", "32"}.
    static const char* const flags[] = {"-sync", "-direct", "-indirect", "-iconic", "-gldebug"};
    static const char* const withValue[] = {"-display", "-geometry"};
    // args is taken by value, so its strings give the mutable char pointers the parser expects.
    std::vector<char*> all{const_cast<char*>("lumagrid")};
    for (std::string& a : args) all.push_back(a.data());
    const lg::EditorOptions options = lg::parseEditorOptions(int(all.size()), all.data());
    // The first entry left by parseEditorOptions is the program's name, which argv supplies again.
    const std::vector<std::string> rest(options.rest.begin() + 1, options.rest.end());
    std::vector<const char*> argv{"lumagrid"};
    for (size_t i = 0; i < rest.size(); ++i) {
        const auto is = [&](const char* o) { return rest[i] == o; };
        if (std::any_of(std::begin(flags), std::end(flags), is)) continue;
        if (std::any_of(std::begin(withValue), std::end(withValue), is)) {
            ++i;
            continue;
        }
        argv.push_back(rest[i].c_str());
    }
    std::string console;
    lg::Settings settings = lg::parseCommandLine(int(argv.size()), argv.data(), console);
    // The fit mode comes from the editor's own options, not from the core's command line.
    settings.fit = options.fit;
    return settings;
}

}  // namespace

// The editor is spawned first, then the model is created from the same command line, so both start
// with the same settings.
Session::Session(std::vector<std::string> args, std::vector<std::string> env) : editor(args, std::move(env)) {
    const lg::StartupResult result = lg::createLumagrid(model, settingsFor(args));
    if (result != lg::StartupResult::Ok) ADD_FAILURE() << "model: " << lg::startupMessage(result);
    // A pipe whose read end never blocks: a prompt that finds no answer reads the end of
    // input (a cancel) instead of hanging the test.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    answers_ = fdopen(fds[0], "r");
    answersFd_ = fds[1];
    // Prompts the model writes collect in memory; promptText_ and promptSize_ are updated on each
    // fflush.
    prompts_ = open_memstream(&promptText_, &promptSize_);
    // The dialogs keep a pointer to streams_, which lives as long as the Session.
    streams_ = lg::ConsoleStreams{answers_, prompts_};
    model.dialogs = lg::consoleDialogs(&streams_);
    // Loads in the model decode pictures, video and animations through these platform sources.
    model.picture = lg::pixbufPictureDecoder();
    model.video = lg::ffmpegVideoSource();
    model.webp = lg::webpAnimationSource();
    model.apng = lg::ffmpegAnimationSource();
}

Session::~Session() {
    // The model goes before the streams its dialogs use are closed; the memory-stream buffer is
    // freed only after fclose.
    lg::destroyLumagrid(model);
    if (answers_) std::fclose(answers_);
    if (answersFd_ >= 0) close(answersFd_);
    if (prompts_) std::fclose(prompts_);
    std::free(promptText_);
}

namespace {

// The search goes on after the inserted text, so a replacement that contains from does not loop;
// an empty from leaves the text as it is, which is the case before mirror is called.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// The editor gets the lines as typed; the model gets them with the editor's folder replaced by its
// own.
void Session::answer(const std::string& lines) {
    editor.writeStdin(lines);
    answerModel(lines);
}

// For the model alone, as when the editor's answers are typed into desktop dialogs; a partial
// write counts as a failure.
void Session::answerModel(const std::string& lines) {
    const std::string mapped = replaceAll(lines, editorFolder_, modelFolder_);
    if (answersFd_ < 0 || write(answersFd_, mapped.data(), mapped.size()) != ssize_t(mapped.size())) {
        ADD_FAILURE() << "cannot hand the model its answers";
    }
}

// Answers have editorFolder replaced by modelFolder, and prompts the reverse, so both processes
// can save the same names into folders of their own.
void Session::mirror(const std::string& editorFolder, const std::string& modelFolder) {
    editorFolder_ = editorFolder;
    modelFolder_ = modelFolder;
}

// Flushes so promptText_ holds every prompt so far, then maps the model's folder back so the text
// can be compared with the editor's stderr.
std::string Session::modelPrompts() {
    if (!prompts_) return {};
    std::fflush(prompts_);
    return replaceAll(std::string(promptText_, promptSize_), modelFolder_, editorFolder_);
}

// The editor's whole stderr must equal the model's prompts so far, so any other text on stderr
// also fails the wait.
testing::AssertionResult Session::waitForPrompts(Millis timeout) { return editor.waitForErr(modelPrompts(), timeout); }

// The prompts find the end of the answers there were: the stream forgets it before each
// command, as a console does before each read.
void Session::runKey(unsigned char c) {
    // Clears the end-of-file flag left by an earlier prompt that found no answer, so answers
    // written since can be read.
    if (answers_) std::clearerr(answers_);
    lg::keyboardHandler(model, c);
}

void Session::runSpecial(int key) {
    if (answers_) std::clearerr(answers_);
    lg::specialKeyHandler(model, key);
}

// The editor handles its key in its own time, while the model handles it before this returns; the
// waits that follow compare the two.
void Session::key(char c) {
    editor.key(keysymOf(c));
    runKey(static_cast<unsigned char>(c));
}

void Session::special(int key) {
    editor.key(keysymOfSpecial(key));
    runSpecial(key);
}

void Session::moveTo(int x, int y) {
    editor.moveTo(x, y);
    lg::passiveMotionHandler(model, x, y);
}

// Only Shift is tracked, from the model's own drawing state.
int Session::modifiers() const { return model.drawing.shift ? lg::MOD_SHIFT : 0; }

void Session::press(int x, int y, unsigned button) {
    moveTo(x, y);
    editor.button(button, true);
    // X buttons 1 to 3 become the model's buttons 0 to 2.
    lg::mouseHandler(model, int(button) - 1, lg::MOUSE_DOWN, x, y, modifiers());
}

// Only motion: the button pressed by press stays down.
void Session::dragTo(int x, int y) {
    editor.moveTo(x, y);
    lg::motionHandler(model, x, y);
}

void Session::release(int x, int y, unsigned button) {
    editor.button(button, false);
    lg::mouseHandler(model, int(button) - 1, 1, x, y, modifiers());
}

void Session::click(int x, int y, unsigned button) {
    press(x, y, button);
    release(x, y, button);
}

// Presses at the first point, drags through the rest and releases at the last; a single point
// gives a click with the default button.
void Session::drag(const std::vector<std::pair<int, int>>& points) {
    if (points.empty()) return;
    press(points.front().first, points.front().second);
    for (size_t i = 1; i < points.size(); ++i) dragTo(points[i].first, points[i].second);
    release(points.back().first, points.back().second);
}

// The model sees Shift through its special key handlers, which keeps model.drawing.shift, and so
// modifiers(), in step with the key held in the server.
void Session::shift(bool down) {
    Display* d = xDisplay();
    editor.focus();
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), down, CurrentTime);
    XSync(d, False);
    if (down) lg::specialKeyHandler(model, lg::KEY_SHIFT_L);
    else lg::specialUpHandler(model, lg::KEY_SHIFT_L);
}

void Session::ctrl(char letter) {
    editor.keyWith(XK_Control_L, static_cast<unsigned long>(letter));
    // The model gets the control character: 'z' gives 26; lower-case letters map to 1 to 26.
    runKey(static_cast<unsigned char>(letter - 'a' + 1));
}

// Only the model is told; the editor's window keeps its size unless resized as well.
void Session::resized(int width, int height) { lg::reshapeHandler(model, width, height); }

// Captures until the window matches the model's texels or the timeout passes; the last failure and
// capture are kept. On timeout the capture is written as e2e-<test name>-shown.ppm in the working
// folder.
testing::AssertionResult Session::waitForPicture(Millis timeout) {
    Image image;
    testing::AssertionResult last = testing::AssertionFailure() << "the window could not be captured";
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (editor.capture(image)) {
            last = matchesTexels(image, model);
            if (last) return last;
        }
        if (Clock::now() > deadline) break;
        sleepFor(POLL_INTERVAL);
    }
    const std::string name = std::string("e2e-") + testing::UnitTest::GetInstance()->current_test_info()->name();
    writePpm(image, name + "-shown.ppm");
    return last << "\n  (after " << timeout.count() << " ms; the last capture is in " << name << "-shown.ppm)";
}

std::string Session::statusLine() const {
    char title[256];
    // The title is formatted into a 256-byte buffer from the model's store, editor and drawing
    // state.
    lg::formatWindowTitle(model.store, model.editor, model.drawing, 24 << 5, title);  // the first moment of the status phase
    return title;
}

// The editor's title must equal the model's status text exactly.
testing::AssertionResult Session::waitForStatusLine(Millis timeout) {
    return editor.waitForTitle(statusLine(), timeout);
}

namespace {

// The pop-up menu: an override-redirect top-level window that is not the editor's.
XWindow shownMenu(Display* d, XWindow editorWindow, XWindowAttributes& attributes) {
    // The last viewable override-redirect child of the root other than the editor's window is
    // taken as the menu.
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XWindow menu = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        lastXError = 0;
        if (children[i] == editorWindow || !XGetWindowAttributes(d, children[i], &a) || lastXError) continue;
        if (a.override_redirect && a.map_state == IsViewable) {
            menu = children[i];
            attributes = a;
        }
    }
    if (children) XFree(children);
    return menu;
}

// freeglut's menu rows are 25 pixels high inside a border.
constexpr int MENU_ROW = 25;

}  // namespace

// Opens the pop-up menu with the right button at window point (x, y), then moves to the middle of
// the given row and clicks it with the left button; rows count from 1 from the top.
testing::AssertionResult Session::clickMenuRow(int row, int x, int y) {
    Display* d = xDisplay();
    moveTo(x, y);
    editor.button(3, true);
    XWindowAttributes menu{};
    const auto deadline = Clock::now() + TIMEOUT;
    while (!shownMenu(d, editor.window(), menu)) {
        if (Clock::now() > deadline) {
            editor.button(3, false);
            return testing::AssertionFailure() << "the pop-up menu did not open";
        }
        sleepFor(POLL_INTERVAL);
    }
    editor.button(3, false);  // over the menu's corner: chooses nothing, the menu stays
    // Rounds to whole rows, allowing up to 12 pixels of border: a menu 1529 pixels high has
    // (1529+12)/25 = 61 rows and a border of (1529-61*25)/2 = 2, so row 61's centre is 2+60*25+12
    // = 1514 pixels below its top.
    const int rows = (menu.height + MENU_ROW / 2) / MENU_ROW;
    if (row < 1 || row > rows) {
        return testing::AssertionFailure() << "the menu has " << rows << " rows, not " << row;
    }
    const int border = (menu.height - rows * MENU_ROW) / 2;
    const int rowX = menu.x + menu.width / 2;
    const int rowY = menu.y + border + (row - 1) * MENU_ROW + MENU_ROW / 2;
    // The menu highlights the row under the pointer only once the pointer moves over it.
    XTestFakeMotionEvent(d, DefaultScreen(d), rowX, rowY, CurrentTime);
    XTestFakeMotionEvent(d, DefaultScreen(d), rowX + 1, rowY + 1, CurrentTime);
    XSync(d, False);
    editor.button(1, true);
    editor.button(1, false);
    // Waits until the menu has closed, so the next command does not go to it.
    while (shownMenu(d, editor.window(), menu)) {
        if (Clock::now() > deadline) return testing::AssertionFailure() << "the pop-up menu did not close";
        sleepFor(POLL_INTERVAL);
    }
    return testing::AssertionSuccess();
}

// The model gets the entry's key as if typed, even when the click failed; a key of 0 sends
// nothing. Both pointers then go back to (x, y).
testing::AssertionResult Session::chooseMenuEntry(int row, char key, int x, int y) {
    auto result = clickMenuRow(row, x, y);
    if (key) runKey(static_cast<unsigned char>(key));
    moveTo(x, y);
    return result;
}

// The same for an entry whose command is a special key.
testing::AssertionResult Session::chooseMenuEntrySpecial(int row, int key, int x, int y) {
    auto result = clickMenuRow(row, x, y);
    runSpecial(key);
    moveTo(x, y);
    return result;
}

// Esc goes to both the editor and the model; only an exit with status 0 passes, and a signal or
// any other status is reported.
testing::AssertionResult exitsWithZeroOnEsc(Session& s) {
    s.key(27);
    ExitStatus status;
    if (auto exited = s.editor.waitForExit(status); !exited) return exited;
    if (status.exited && status.code == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the editor ended with " << (status.exited ? "status " : "signal ")
                                       << status.code;
}

}  // namespace e2e
