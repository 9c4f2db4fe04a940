// Frames on the page beat: with Timing::Source an animation keeps its speed because each of
// its frames fills as many pages as the 25 ms beat of playback gives it. Page k shows the
// frame that is on screen at k beats after the first frame began: the newest frame that
// started at or before then, every start rounded to the nearest beat. A frame whose start
// rounds to the same beat as the next frame's fills no page (the later one overtakes it); the
// last frame fills the pages up to its own end, at least one.
#pragma once

#include <cstdint>

namespace lg {

constexpr int64_t PAGE_BEAT_US = 25000;  // one page of playback, in microseconds

// The beat nearest to a time after the first frame's start (halves go to the later beat);
// times before the start fall on beat 0.
int64_t nearestBeat(int64_t us);

// Places frames one after another as their start times come in.
struct BeatPlacer {
    int64_t origin = 0;    // start of the first frame
    int64_t beat = 0;      // first beat of the frame placed last
    int64_t lastgap = -1;  // time between the last two starts; -1 before the second frame
    int64_t laststart = 0;
    bool started = false;
};

// A frame starting at `start`: gives the pages the frame before it fills (0 for the first
// frame), and the new frame's first page is then placer.beat. A start earlier than the one
// before counts as the same start.
int64_t placeFrame(BeatPlacer& placer, int64_t start);
// The pages of the frame placed last, lasting `duration`; at least 1. An unknown duration
// (below 0) is taken as the gap between the last two starts, or one beat for a lone frame.
int64_t placeLastFrame(BeatPlacer& placer, int64_t duration);

}  // namespace lg
