#include "commands/pace.h"

#include "pages/page_store.h"

namespace lg {

int32_t paceTick(Lumagrid& app, int64_t now) {
    DisplayPace& p = app.pace;
    if (!app.editor.playback) {
        p.stepping = false;
    } else if (!p.stepping) {
        p.stepping = true;
        p.nextstep = now + PLAYBACK_MS;
    } else if (now >= p.nextstep) {
        playbackStep(app.store);
        p.nextstep += PLAYBACK_MS;
        if (p.nextstep <= now) p.nextstep = now + PLAYBACK_MS;
    }
    if (now >= p.nextframe) {
        p.nextframe += FRAME_MS;
        if (p.nextframe <= now) p.nextframe = now + FRAME_MS;
    }
    const int64_t next = p.stepping && p.nextstep < p.nextframe ? p.nextstep : p.nextframe;
    return next > now ? int32_t(next - now) : 1;
}

}  // namespace lg
