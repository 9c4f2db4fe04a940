#include "core/frame_timing.h"

namespace lg {
namespace {

// Times a file gives are clamped to about 35 years either way, so that the sums below cannot
// overflow whatever the file says.
constexpr int64_t MAX_TIME_US = int64_t(1) << 50;
int64_t clampTime(int64_t us) { return us < -MAX_TIME_US ? -MAX_TIME_US : us > MAX_TIME_US ? MAX_TIME_US : us; }

}  // namespace

int64_t nearestBeat(int64_t us) { return us <= 0 ? 0 : (us + PAGE_BEAT_US / 2) / PAGE_BEAT_US; }

int64_t placeFrame(BeatPlacer& p, int64_t start) {
    start = clampTime(start);
    if (!p.started) {
        p = BeatPlacer{start, 0, -1, start, true};
        return 0;
    }
    if (start < p.laststart) start = p.laststart;
    p.lastgap = start - p.laststart;
    p.laststart = start;
    const int64_t beat = nearestBeat(start - p.origin);
    const int64_t pages = beat - p.beat;
    p.beat = beat;
    return pages;
}

int64_t placeLastFrame(BeatPlacer& p, int64_t duration) {
    if (duration < 0) duration = p.lastgap >= 0 ? p.lastgap : PAGE_BEAT_US;
    duration = clampTime(duration);
    const int64_t end = nearestBeat(p.laststart + duration - p.origin);
    return end > p.beat ? end - p.beat : 1;
}

}  // namespace lg
