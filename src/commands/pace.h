// When the editor's display passes run. Nothing runs while nothing can change: a pass
// follows input, each playback step, and otherwise a steady frame that keeps the cursor's
// pulse and the title's timing moving.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// The frame of an editor left alone: 30 a second keep the pulse (a fade over 512 ms) smooth
// to the eye; twice as many would cost a software renderer about twice the processor time.
constexpr int32_t FRAME_MS = 33;
constexpr int32_t PLAYBACK_MS = 25;  // one page per step during playback

// The editor's timer at elapsed milliseconds `now`. While playback is on, steps the current
// page through the active range (playbackStep) whenever a step is due; steps keep one beat
// PLAYBACK_MS apart from the moment playback was seen on, so a late timer does not stretch
// the ones after it, and after a long stall (a dialog) the beat starts afresh. Each step's
// pass also moves the pulse, so no other frames are due meanwhile. Gives the milliseconds
// until the next step or frame, at least 1; the editor draws a pass after each call.
int32_t paceTick(Lumagrid& app, int64_t now);

}  // namespace lg
