// When the editor's display passes run. Nothing runs while nothing can change: a pass
// follows input, each playback step, and a steady frame that keeps the cursor's pulse and
// the title's timing moving as the eye expects.
#pragma once

#include "core/lumagrid.h"

namespace lg {

constexpr int32_t FRAME_MS = 16;     // about the screen's rate
constexpr int32_t PLAYBACK_MS = 25;  // one page per step during playback

// The editor's timer at elapsed milliseconds `now`: while playback is on, steps the current
// page through the active range (playbackStep) whenever a step is due. Steps keep one beat
// from the moment playback was seen on, PLAYBACK_MS apart, so a late timer does not stretch
// the ones after it; after a long stall (a dialog) the beat starts afresh. Gives the
// milliseconds until the next frame or step, at least 1; the editor draws a pass after each
// call.
int32_t paceTick(Lumagrid& app, int64_t now);

}  // namespace lg
