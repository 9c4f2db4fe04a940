// Watches a running editor on an X display: its CPU share while nothing happens, the pace
// of its pages during playback, and how closely it follows a disc dragged across it. Run
// by bench/editor_idle.sh; prints one "name value" line per figure.
// Usage: editor_pace_driver PID [SECONDS]   (DISPLAY names the server; SECONDS defaults to 10)
//
// Playback: Page Up three times (four pages in the active range), then 'm'. Every title the
// editor sets arrives as a PropertyNotify stamped with the server's time; a step is a title
// whose page differs from the one before. Gaps across the help hint's 768 ms (no page in
// the title) are left out.
//
// Disc drag: the disc tool ('D'), the left button down near the top-left corner, then the
// pointer moves one dot every 8 ms (a 125 Hz mouse) along a zigzag over the display. The
// title of each pass names the cursor, so the pass that shows a position is the title that
// names it: its lag is the time from sending that motion to seeing the title, on the
// driver's clock. A fluid display shows most positions, each within a frame or two.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const char* why) {
    std::fprintf(stderr, "editor_pace_driver: %s\n", why);
    std::exit(1);
}

// utime + stime of the whole process (all its threads), in clock ticks.
long long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) die("the editor is gone");
    // Fields after the name, counted from 3 (state); utime and stime are fields 14 and 15.
    long long field[16] = {};
    const char* p = text.c_str() + close + 2;
    for (int f = 3; f <= 15 && *p; ++f) {
        if (f > 3) field[f] = std::strtoll(p, nullptr, 10);
        while (*p && *p != ' ') ++p;
        while (*p == ' ') ++p;
    }
    return field[14] + field[15];
}

double cpuShareOver(pid_t pid, double seconds) {
    const long long before = cpuTicks(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long long used = cpuTicks(pid) - before;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * double(used) / double(sysconf(_SC_CLK_TCK)) / wall;
}

std::string nameOf(Display* d, Window w) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(d, w, &name) && name) result = name;
    if (name) XFree(name);
    return result;
}

Window findEditor(Display* d, pid_t pid) {
    const Atom netWmPid = XInternAtom(d, "_NET_WM_PID", False);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            // freeglut may not say whose window it is; the server is ours alone then.
            const bool other = XGetWindowProperty(d, children[i], netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                                                  &n, &after, &data) == Success &&
                               data && n == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) != pid;
            if (!other && nameOf(d, children[i]).rfind("=Lumagrid=", 0) == 0) found = children[i];
            if (data) XFree(data);
        }
        if (children) XFree(children);
        if (found) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, found, &a) && a.map_state == IsViewable) return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    die("no editor window");
}

void key(Display* d, Window w, KeySym sym, bool shifted = false) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, sym);
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(d, shift, False, CurrentTime);
    XSync(d, False);
}

// The cursor of a status line ("x:12 y:5"), false for the help hint.
bool cursorOf(const std::string& title, int& x, int& y) {
    const size_t at = title.find("   x:");
    return at != std::string::npos && std::sscanf(title.c_str() + at, "   x:%d y:%d", &x, &y) == 2;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

// The page number of a status line, 0 for the help hint.
int pageOf(const std::string& title) {
    const size_t at = title.find("(page:");
    return at == std::string::npos ? 0 : std::atoi(title.c_str() + at + 6);
}

// The display's size in dots, from the window's at the start size (4 pixels a dot, plus 1).
void displaySize(Display* d, Window w, int& xres, int& yres) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    xres = (a.width - 1) / 4;
    yres = (a.height - 1) / 4;
}

void dragDisc(Display* d, Window w, pid_t pid, double seconds) {
    int xres = 0, yres = 0;
    displaySize(d, w, xres, yres);
    const int screen = DefaultScreen(d);
    auto pointAt = [&](int x, int y) {  // window at (16, 16), dot centres 4 pixels apart
        XTestFakeMotionEvent(d, screen, 16 + 4 * x + 2, 16 + 4 * y + 2, CurrentTime);
        XFlush(d);
    };
    key(d, w, XK_D, true);
    pointAt(1, 1);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
    }

    // Where each position was sent: a zigzag of one dot per step, so positions repeat only
    // after a full sweep, long after they were shown.
    std::vector<Clock::time_point> sent(size_t(xres) * size_t(yres));
    std::vector<double> lags;
    size_t motions = 0;
    int lastx = -1, lasty = -1;
    const long long cpuBefore = cpuTicks(pid);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto next = start;
    int step = 0;
    while (Clock::now() < end) {
        if (Clock::now() >= next) {
            const int span = xres - 3;
            const int along = step % (2 * span);
            const int x = 2 + (along < span ? along : 2 * span - along);
            const int y = 2 + (step / 3) % (yres - 3);
            sent[size_t(y) * size_t(xres) + size_t(x)] = Clock::now();
            pointAt(x, y);
            ++motions;
            ++step;
            next += std::chrono::milliseconds(8);
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != PropertyNotify || e.xproperty.atom != XA_WM_NAME) continue;
            int x, y;
            if (!cursorOf(nameOf(d, w), x, y) || (x == lastx && y == lasty)) continue;
            lastx = x;
            lasty = y;
            const Clock::time_point when = sent[size_t(y - 1) * size_t(xres) + size_t(x - 1)];
            if (when >= start) lags.push_back(std::chrono::duration<double, std::milli>(Clock::now() - when).count());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const long long cpu = cpuTicks(pid) - cpuBefore;
    key(d, w, XK_Escape);  // cancels the drag
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);

    if (lags.empty()) die("the drag showed no positions");
    std::printf("drag_motions_per_s %.0f\n", double(motions) / wall);
    std::printf("drag_positions_shown_per_s %.0f\n", double(lags.size()) / wall);
    std::printf("drag_lag_median_ms %.1f\n", percentile(lags, 0.5));
    std::printf("drag_lag_p95_ms %.1f\n", percentile(lags, 0.95));
    std::printf("drag_lag_max_ms %.1f\n", percentile(lags, 1.0));
    std::printf("drag_cpu_percent %.1f\n", 100.0 * double(cpu) / double(sysconf(_SC_CLK_TCK)) / wall);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) die("usage: editor_pace_driver PID [SECONDS]");
    const pid_t pid = pid_t(std::atoi(argv[1]));
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) die("cannot open the display");
    const Window w = findEditor(d, pid);
    XMoveWindow(d, w, 16, 16);
    XTestFakeMotionEvent(d, DefaultScreen(d), 1270, 1590, CurrentTime);  // off the window
    XSync(d, False);

    std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up settles
    std::printf("idle_cpu_percent %.1f\n", cpuShareOver(pid, seconds));
    std::fflush(stdout);

    for (int i = 0; i < 3; ++i) key(d, w, XK_Page_Up);
    XSelectInput(d, w, PropertyChangeMask);
    key(d, w, XK_m);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    while (XPending(d)) {  // what came before the watch
        XEvent e;
        XNextEvent(d, &e);
    }

    const long long cpuBefore = cpuTicks(pid);
    std::vector<double> gaps;  // between steps seen one after the other
    size_t steps = 0;
    int page = -1;
    Time last = 0;  // when the step before was seen; 0: none since the hint
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (!XPending(d)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != PropertyNotify || e.xproperty.atom != XA_WM_NAME) continue;
        const int now = pageOf(nameOf(d, w));
        if (now == 0) {  // the hint hides the pages: what follows starts afresh
            page = -1;
            last = 0;
            continue;
        }
        if (page > 0 && now != page) {
            ++steps;
            if (last != 0) gaps.push_back(double(e.xproperty.time - last));
            last = e.xproperty.time;
        }
        page = now;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const long long cpu = cpuTicks(pid) - cpuBefore;
    key(d, w, XK_m);

    if (gaps.empty()) die("playback showed too few pages");
    double sum = 0, squares = 0;
    for (double g : gaps) {
        sum += g;
        squares += g * g;
    }
    const double gapMean = sum / double(gaps.size());
    const double spread = std::sqrt(std::max(0.0, squares / double(gaps.size()) - gapMean * gapMean));
    std::sort(gaps.begin(), gaps.end());
    std::printf("playback_steps %zu\n", steps);
    std::printf("playback_mean_ms %.2f\n", gapMean);
    std::printf("playback_stdev_ms %.2f\n", spread);
    std::printf("playback_min_ms %.0f\n", gaps.front());
    std::printf("playback_max_ms %.0f\n", gaps.back());
    std::printf("playback_cpu_percent %.1f\n", 100.0 * double(cpu) / double(sysconf(_SC_CLK_TCK)) / wall);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dragDisc(d, w, pid, seconds);
    XCloseDisplay(d);
    return 0;
}
