// Long loads and saves: they tell the program's progress service how far they are and stop
// when it, or the editor's Esc, asks them to (WorkState::cancel).
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Marks the work as running (the editor's keys then only cancel it) and tells the service.
void beginWork(Lumagrid& app, WorkKind kind, int64_t count, bool estimated = false);
// Tells the service `done` of the work's count are done; false once the work is to stop.
bool workGoesOn(Lumagrid& app, int64_t done);
// Ends the work (also a cancelled one) and tells the service.
void endWork(Lumagrid& app);

// The work of one command from its beginWork to its end, whatever way it leaves.
struct WorkScope {
    Lumagrid& app;
    WorkScope(Lumagrid& a, WorkKind kind, int64_t count, bool estimated = false) : app(a) {
        beginWork(app, kind, count, estimated);
    }
    ~WorkScope() { endWork(app); }
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;
};

}  // namespace lg
