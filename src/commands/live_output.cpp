/*
 * Runs the live output: the main thread copies pages into a one-page mailbox of a shared
 * LiveOutput, and a sender thread opens the device, turns each page it takes into a panel image,
 * sends it when it differs from the last one sent, and keeps the device awake while nothing
 * arrives. The mailbox and the sender's status (ready, failed, finished, why) are guarded by lock
 * and signalled through wake. Only the main thread touches running, offered and offeredkey.
 * stopLiveOutput only signals; endLiveOutput or the next start joins the thread.
 */
#include "commands/live_output.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "display/panel_image.h"
#include "pages/page_store.h"

namespace lg {

struct LiveOutput {
    // Fixed while a sender runs.
    OutputService service;
    OutputSettings settings;
    const Palette* palette = nullptr;
    int32_t xres = 0;
    int32_t yres = 0;

    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    // Under lock: the mailbox of one page and the sender's news.
    std::vector<uint8_t> mailbox;  // xres * yres dots
    int32_t mailboxscheme = 0;
    bool pending = false;   // the mailbox holds a page the sender has not taken
    bool stopping = false;
    bool ready = false;     // the device is open
    bool failed = false;
    char why[OUTPUT_WHY] = {};
    std::atomic<bool> finished{false};  // the sender has returned
    std::atomic<bool> news{false};      // failed, for a look without the lock

    // The main thread's own.
    bool running = false;  // started, and neither stopped nor failed since
    bool offered = false;  // a page was handed over, shown as the key below says
    PreviewKey offeredkey;
};

namespace {

using SteadyClock = std::chrono::steady_clock;

// Runs until stopping is set or the device fails. On failure it copies why into live->why, using a
// generic text when the service gave none, and raises news; finished is set last in every case.
void sendPages(LiveOutput* live) {
    const OutputService& service = live->service;
    void* handle = nullptr;
    PanelSize panel;
    char why[OUTPUT_WHY] = {};
    bool ok = service.open(service.user, live->settings, live->xres, live->yres, &handle, &panel, why);
    // Every buffer the sending needs, once.
    std::vector<uint8_t> dots, rgb, sent;
    if (ok) {
        dots.resize(live->mailbox.size());
        rgb.resize(size_t(panel.width) * size_t(panel.height) * 3);
        sent.resize(rgb.size());
    }
    {
        std::lock_guard<std::mutex> hold(live->lock);
        // ready takes the open's result even when it is false, so a waiter in waitLiveOutputReady
        // wakes here on success; after a failed open its predicate holds only once finished is
        // set.
        live->ready = ok;
    }
    live->wake.notify_all();

    const auto quiet = std::chrono::milliseconds(service.keepalivems);
    auto due = SteadyClock::now() + quiet;
    bool anysent = false;
    while (ok) {
        std::unique_lock<std::mutex> hold(live->lock);
        // Wakes for a page or a stop, or at due: with a keepalivems of 1000 and no page for a
        // second, the timeout path below calls keepAlive.
        live->wake.wait_until(hold, due, [live] { return live->pending || live->stopping; });
        // stopping is checked before pending, so a page still left in the mailbox at a stop is
        // never sent; endLiveOutput waits for the take for this reason.
        if (live->stopping) break;
        if (!live->pending) {
            hold.unlock();
            ok = service.keepAlive(handle, why);
            due = SteadyClock::now() + quiet;
            continue;
        }
        dots.swap(live->mailbox);  // the sizes match: the hand-over stays allocation-free
        const int32_t scheme = live->mailboxscheme;
        live->pending = false;
        hold.unlock();
        live->wake.notify_all();  // endLiveOutput may wait for the take

        buildPanelImage(*live->palette, scheme, dots.data(), live->xres, live->yres, live->settings.fit, panel,
                        rgb.data());
        // A skipped page leaves due unchanged, so a run of identical pages still gets keep-alives.
        if (anysent && rgb == sent) continue;  // the panel shows it already
        ok = service.send(handle, rgb.data(), why);
        rgb.swap(sent);
        anysent = true;
        due = SteadyClock::now() + quiet;
    }
    if (handle) service.close(handle);
    if (!ok) {
        std::lock_guard<std::mutex> hold(live->lock);
        live->failed = true;
        if (!why[0]) sayWhy(why, "the %s output stopped", service.label);
        std::memcpy(live->why, why, sizeof why);
        live->news = true;
    }
    live->finished = true;
    live->wake.notify_all();
}

void collect(LiveOutput* live) {
    // Joins only a sender that has already returned, so this never blocks the main thread.
    if (live->finished && live->thread.joinable()) live->thread.join();
}

}  // namespace

bool startLiveOutput(Lumagrid& app) {
    if (!app.output.label || (app.live && app.live->running)) return false;
    if (!app.live) app.live = new LiveOutput;
    LiveOutput* live = app.live;
    // A sender told to stop may still be closing its device; the join waits for it, so two senders
    // never share the struct.
    if (live->thread.joinable()) live->thread.join();  // one stopped a moment ago

    live->service = app.output;
    live->settings = app.settings.output;
    live->palette = &app.palette;
    live->xres = app.settings.xres;
    live->yres = app.settings.yres;
    live->mailbox.assign(app.store.pagesize, 0);
    live->pending = live->stopping = live->ready = live->failed = false;
    live->why[0] = '\0';
    live->finished = false;
    live->news = false;
    live->offered = false;
    try {
        live->thread = std::thread(sendPages, live);
    } catch (const std::system_error&) {
        return false;
    }
    live->running = true;
    return true;
}

void stopLiveOutput(Lumagrid& app) {
    LiveOutput* live = app.live;
    if (!live || !live->running) return;
    // running drops at once, so the next start may reuse the struct; the sender sees stopping and
    // closes the device on its own.
    live->running = false;
    {
        std::lock_guard<std::mutex> hold(live->lock);
        live->stopping = true;
    }
    live->wake.notify_all();
}

void toggleLiveOutput(Lumagrid& app) {
    if (app.live && app.live->running) stopLiveOutput(app);
    else if (!app.output.label) app.dialogs.showError(app.dialogs.user, NO_OUTPUT_TEXT, LIVE_OUTPUT_TITLE);
    else startLiveOutput(app);
}

const char* liveOutputLabel(const Lumagrid& app) {
    return app.live && app.live->running ? app.output.label : nullptr;
}

void offerLiveOutput(Lumagrid& app) {
    LiveOutput* live = app.live;
    if (!live || !live->running) return;
    // What the window shows: the preview's picture of the page (a shape being dragged and a
    // floating selection drawn on it) once a pass has built it for this page, else the page.
    const PageStore& s = app.store;
    const TexelImage& image = app.image;
    const uint8_t* dots = currentDots(app.store);
    PreviewKey key;
    // The preview's picture is used only when its key matches the current change count and page
    // and it has a shape or a floating selection drawn; otherwise the stored page is sent.
    if (image.keyvalid && image.key.changes == s.changes && image.key.currentpage == s.currentpage) {
        key = image.key;
        if (key.shape || key.floating) dots = image.shown;
    } else {
        key.changes = s.changes;
        key.currentpage = s.currentpage;
    }
    key.colorscheme = app.editor.colorscheme;
    // The same key means the same picture, so nothing is copied.
    if (live->offered && live->offeredkey == key) return;
    {
        std::lock_guard<std::mutex> hold(live->lock);
        // The mailbox was sized to pagesize at the start and is only ever swapped with a buffer of
        // that size, so this copy allocates nothing; it overwrites any page the sender has not
        // taken.
        std::memcpy(live->mailbox.data(), dots, live->mailbox.size());
        live->mailboxscheme = key.colorscheme;
        live->pending = true;
    }
    live->wake.notify_all();
    live->offered = true;
    live->offeredkey = key;
}

bool reportLiveOutput(Lumagrid& app) {
    LiveOutput* live = app.live;
    if (!live) return false;
    collect(live);
    if (!live->news.exchange(false)) return false;
    char why[OUTPUT_WHY];
    {
        std::lock_guard<std::mutex> hold(live->lock);
        std::memcpy(why, live->why, sizeof why);
    }
    live->running = false;
    app.dialogs.showError(app.dialogs.user, why, LIVE_OUTPUT_TITLE);
    return true;
}

bool waitLiveOutputReady(Lumagrid& app, int32_t timeoutms) {
    LiveOutput* live = app.live;
    if (!live || !live->running) return false;
    std::unique_lock<std::mutex> hold(live->lock);
    // Returns early once the device is open, the sender failed, or it finished without opening; on
    // a timeout the flags are read as they stand.
    live->wake.wait_for(hold, std::chrono::milliseconds(timeoutms),
                        [live] { return live->ready || live->failed || live->finished; });
    return live->ready && !live->failed;
}

bool endLiveOutput(Lumagrid& app, int32_t timeoutms) {
    LiveOutput* live = app.live;
    if (!live) return true;
    if (live->running) {
        // Waits only while running, until the last offered page is taken, so the sender sends it
        // before it sees the stop; a sender that has finished ends the wait at once.
        std::unique_lock<std::mutex> hold(live->lock);
        live->wake.wait_for(hold, std::chrono::milliseconds(timeoutms),
                            [live] { return !live->pending || live->finished; });
    }
    stopLiveOutput(app);
    if (live->thread.joinable()) live->thread.join();
    const bool failed = reportLiveOutput(app);
    delete live;
    app.live = nullptr;
    return !failed;
}

}  // namespace lg
