#include <gtest/gtest.h>

#include <vector>

#include "core/frame_timing.h"
#include "formats/gif.h"

namespace {

// Pages per frame for frames of these durations (ms) shown one after another; the last
// frame's duration is its own, -1 when the source does not give one.
std::vector<int64_t> pagesFor(const std::vector<double>& durations) {
    lg::BeatPlacer placer;
    std::vector<int64_t> pages;
    double start = 0;
    for (size_t i = 0; i < durations.size(); ++i) {
        const int64_t before = lg::placeFrame(placer, int64_t(start * 1000 + 0.5));
        if (i > 0) pages.push_back(before);
        if (durations[i] >= 0) start += durations[i];
    }
    pages.push_back(lg::placeLastFrame(placer, durations.back() < 0 ? -1 : int64_t(durations.back() * 1000 + 0.5)));
    return pages;
}

uint32_t gifMs(uint32_t hundredths) {
    lg::GifFrame frame;
    frame.delayms = hundredths * 10;
    return lg::gifFrameMs(frame);
}

TEST(FrameTiming, FramesFillThePagesOfTheirTimeOnTheBeat) {
    const double fps15 = 1000.0 / 15, fps24 = 1000.0 / 24, fps30 = 1000.0 / 30;
    const struct {
        const char* name;
        std::vector<double> durations;
        std::vector<int64_t> pages;
    } cases[] = {
        {"10 fps", {100, 100, 100}, {4, 4, 4}},
        {"15 fps", {fps15, fps15, fps15, fps15, fps15, fps15}, {3, 2, 3, 3, 2, 3}},
        {"24 fps", {fps24, fps24, fps24, fps24, fps24, fps24}, {2, 1, 2, 2, 1, 2}},
        {"30 fps", {fps30, fps30, fps30, fps30, fps30, fps30}, {1, 2, 1, 1, 2, 1}},
        {"40 fps, one page each", {25, 25, 25}, {1, 1, 1}},
        // GIF delays of 0 and 1 hundredth play as 100 ms; 2 hundredths as they say.
        {"GIF delays 0, 1, 2, 10 cs", {double(gifMs(0)), double(gifMs(1)), double(gifMs(2)), double(gifMs(10))},
         {4, 4, 1, 4}},
        // A frame shorter than a beat is overtaken by the next one when both starts round to
        // the same beat; when the next start rounds past it (half a beat counts), it shows.
        {"a 10 ms frame between 100 ms ones", {100, 10, 100}, {4, 0, 4}},
        {"a 12.5 ms frame between 100 ms ones", {100, 12.5, 100}, {4, 1, 4}},
        {"8 ms frames", {8, 8, 8, 8, 8, 8, 8, 8}, {0, 1, 0, 0, 1, 0, 0, 1}},
        // The last frame keeps its own duration; a short one still shows.
        {"a long last frame", {100, 1000}, {4, 40}},
        {"a short last frame", {100, 5}, {4, 1}},
        {"a lone frame", {3}, {1}},
        // Without a duration the last frame lasts as long as the gap before it.
        {"last duration unknown", {50, 50, -1}, {2, 2, 2}},
        {"lone frame of unknown duration", {-1}, {1}},
    };
    for (const auto& c : cases) EXPECT_EQ(pagesFor(c.durations), c.pages) << c.name;
}

TEST(FrameTiming, StartsAreRoundedToTheNearestBeatFromTheFirstFrame) {
    // A stream that starts late (timestamps from 10 s) and a frame that goes back in time.
    lg::BeatPlacer placer;
    EXPECT_EQ(lg::placeFrame(placer, 10000000), 0);
    EXPECT_EQ(lg::placeFrame(placer, 10037500), 2);  // 1.5 beats: halves go to the later beat
    EXPECT_EQ(lg::placeFrame(placer, 10012500), 0);  // earlier than the one before: same start
    EXPECT_EQ(lg::placeFrame(placer, 10062499), 0);  // 2.49996 beats
    EXPECT_EQ(lg::placeLastFrame(placer, 40000), 2);  // ends at 4.1 beats
}

}  // namespace
