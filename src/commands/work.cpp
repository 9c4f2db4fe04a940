/*
 * Keeps one long task in app.work: begin resets its progress, each step reports to the progress
 * service, and end clears everything.
 */
#include "commands/work.h"

namespace lg {

void beginWork(Lumagrid& app, WorkKind kind, int64_t count, bool estimated) {
    app.work.running = true;
    app.work.progress = WorkProgress{kind, 0, count > 0 ? count : 0, estimated};
    app.progress.begin(app.progress.user, app.work.progress);
}

bool workGoesOn(Lumagrid& app, int64_t done) {
    app.work.progress.done = done;
    // Once set, by the service here or by Esc, cancel stays set until endWork.
    if (!app.progress.step(app.progress.user, app.work.progress)) app.work.cancel = true;
    return !app.work.cancel;
}

void endWork(Lumagrid& app) {
    app.progress.end(app.progress.user, app.work.progress);
    app.work = WorkState{};
}

}  // namespace lg
