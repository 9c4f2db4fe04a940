// The animated-picture sources (libwebp for WebP, FFmpeg for APNG) against files the ffmpeg
// tool makes at test time, losslessly, from frames known here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/animation_webp.h"
#include "platform/video_ffmpeg.h"
#include "scratch_dir.h"

namespace {

constexpr int WIDTH = 13;
constexpr int HEIGHT = 7;
constexpr int FRAMES = 4;

// Frame k as 0xAARRGGBB: channels move with x, y and k; dot (1, 1) of frame 2 is clear.
uint32_t framePixel(int k, int x, int y) {
    const uint32_t alpha = k == 2 && x == 1 && y == 1 ? 0 : 255;
    return alpha << 24 | uint32_t(x * 19 + k * 7) << 16 | uint32_t(y * 35) << 8 | uint32_t(k * 60 + 3);
}

struct Format {
    const char* name;
    const char* encoder;
    const char* args;
    lg::AnimationSource (*source)();
};
const Format FORMATS[] = {
    {"anim.webp", "libwebp_anim", "-c:v libwebp_anim -lossless 1 -loop 0", lg::webpAnimationSource},
    {"anim.apng", "apng", "-c:v apng -plays 0", lg::ffmpegAnimationSource},
    {"anim.png", "apng", "-c:v apng -f apng -plays 0", lg::ffmpegAnimationSource},
};

bool haveEncoder(const std::string& name) {
    std::string text;
    if (FILE* p = popen("ffmpeg -hide_banner -encoders 2>/dev/null", "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
        pclose(p);
    }
    return text.find(" " + name + " ") != std::string::npos;
}

std::string make(const lgtest::ScratchDir& dir, const Format& f) {
    std::string raw;
    for (int k = 0; k < FRAMES; ++k)
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const uint32_t p = framePixel(k, x, y);
                raw += {char(p >> 16), char(p >> 8), char(p), char(p >> 24)};
            }
    const std::string frames = dir.write("frames.rgba", raw);
    const std::string out = dir.file(f.name);
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f rawvideo -pix_fmt rgba -s " +
                                std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + " -r 10 -i '" + frames +
                                "' " + f.args + " '" + out + "'";
    return std::system(command.c_str()) == 0 ? out : std::string();
}

// Each test starts from its format's file, made afresh in a folder of its own.
class AnimatedPicture : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        if (!haveEncoder(f.encoder)) GTEST_SKIP() << f.encoder << " is not available";
        path = make(dir, f);
        ASSERT_FALSE(path.empty());
    }

    const Format f = GetParam();
    const lg::AnimationSource source = f.source();
    lgtest::ScratchDir dir;
    std::string path;
    void* handle = nullptr;
    lg::AnimationInfo info;
};

// Every frame, the first included, composed as it was drawn and timed as the file says; a
// clear dot has alpha below 128.
TEST_P(AnimatedPicture, DeliversEveryFrameComposedWithItsAlphaAndTime) {
    ASSERT_EQ(source.open(source.user, path.c_str(), WIDTH * HEIGHT, &handle, &info), lg::AnimationOpen::Ok) << info.error;
    EXPECT_EQ(info.width, WIDTH);
    EXPECT_EQ(info.height, HEIGHT);
    EXPECT_EQ(info.framecount, FRAMES);
    for (int k = 0; k < FRAMES; ++k) {
        size_t stride = 0;
        const uint32_t* pixels = source.next(handle, &stride);
        ASSERT_NE(pixels, nullptr) << "frame " << k;
        // Made at 10 frames a second: each frame starts 100 ms after the one before.
        lg::FrameTime time;
        ASSERT_TRUE(source.time(handle, &time)) << "frame " << k;
        EXPECT_EQ(time.start, k * 100000) << "frame " << k;
        EXPECT_EQ(time.duration, 100000) << "frame " << k;
        int wrong = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const uint32_t got = pixels[size_t(y) * stride + size_t(x)], want = framePixel(k, x, y);
                const bool same = (want >> 24) == 0 ? (got >> 24) < 128 : got == want;
                if (!same && wrong++ < 3)
                    ADD_FAILURE() << f.name << " frame " << k << " (" << x << ", " << y << "): " << std::hex << got
                                  << " instead of " << want;
            }
    }
    size_t stride = 0;
    EXPECT_EQ(source.next(handle, &stride), nullptr);
    source.close(handle);
}

// A canvas larger than asked for is refused with its size, and a file of another kind too.
TEST_P(AnimatedPicture, RefusesLargeCanvasesAndOtherFiles) {
    EXPECT_EQ(source.open(source.user, path.c_str(), WIDTH * HEIGHT - 1, &handle, &info), lg::AnimationOpen::TooLarge);
    EXPECT_EQ(info.width, WIDTH);
    EXPECT_EQ(info.height, HEIGHT);
    EXPECT_EQ(handle, nullptr);
    const std::string text = dir.write("text.webp", "not a picture at all");
    EXPECT_EQ(source.open(source.user, text.c_str(), 1 << 20, &handle, &info), lg::AnimationOpen::NotAnimation);
    EXPECT_NE(info.error[0], '\0');
    EXPECT_EQ(handle, nullptr);
    source.close(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimatedPicture, ::testing::ValuesIn(FORMATS), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
});

}  // namespace
