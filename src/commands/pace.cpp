/*
 * Paces display passes with either a playback beat that steps pages or a plain frame beat; both
 * skip any beats missed during a stall.
 */
#include "commands/pace.h"

#include "pages/page_store.h"

namespace lg {
namespace {

// The next beat after `due` that is still ahead of now.
int64_t nextBeat(int64_t due, int64_t now, int32_t period) {
    due += period;
    // For example, with due 100, now 180 and period 25, the next beat 125 is already past, so the
    // result is 205.
    return due > now ? due : now + period;
}

int32_t until(int64_t due, int64_t now) { return due > now ? int32_t(due - now) : 1; }

}  // namespace

int32_t paceTick(Lumagrid& app, int64_t now) {
    DisplayPace& p = app.pace;
    if (app.editor.playback) {
        if (!p.stepping) {
            // When playback is first seen on, the first step waits one full beat.
            p.stepping = true;
            p.nextstep = now + PLAYBACK_MS;
        } else if (now >= p.nextstep) {
            playbackStep(app.store);
            p.nextstep = nextBeat(p.nextstep, now, PLAYBACK_MS);
        }
        p.nextframe = p.nextstep;
        return until(p.nextstep, now);
    }
    p.stepping = false;
    if (now >= p.nextframe) p.nextframe = nextBeat(p.nextframe, now, FRAME_MS);
    return until(p.nextframe, now);
}

}  // namespace lg
