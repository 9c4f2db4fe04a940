// The FFmpeg video source against videos that the ffmpeg tool makes at test time from frames
// known here: lossless codecs for exact pixels, lossy ones for size, length and rough colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/video_ffmpeg.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool haveFfmpeg() {
    static const bool have = run("ffmpeg -hide_banner -version");
    return have;
}

bool haveEncoder(const std::string& name) {
    static const std::string list = [] {
        std::string text;
        if (FILE* p = popen("ffmpeg -hide_banner -encoders 2>/dev/null", "r")) {
            char buffer[4096];
            while (size_t n = fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
            pclose(p);
        }
        return text;
    }();
    return list.find(" " + name + " ") != std::string::npos;
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r & 255) << 16 | (g & 255) << 8 | (b & 255); }

// Frame k of the exact videos: every channel moves with x, y and k, so a swapped channel,
// a flipped row order or a frame out of place all show.
uint32_t patternPixel(int k, int x, int y) { return rgb(x * 9 + k * 5, y * 17 + k * 3, x * y + k * 11 + 7); }

// Frame k (below 50) of the lossy videos: two flat halves whose colours drift with k slowly
// enough for the encoders to use B-frames.
uint32_t halvesPixel(int k, int, int y, int height) {
    return y < height / 2 ? rgb(250 - 5 * k, 5 + 5 * k, 30) : rgb(30, 250 - 5 * k, 5 + 5 * k);
}

struct Clip {
    int width;
    int height;
    int frames;
    bool halves;  // halvesPixel instead of patternPixel
};

uint32_t expectedPixel(const Clip& clip, int k, int x, int y) {
    return clip.halves ? halvesPixel(k, x, y, clip.height) : patternPixel(k, x, y);
}
// A fetch copied out of the source into pixels (width * height, top row first), the padding
// byte cleared.
lg::VideoFetch fetchCopy(const lg::VideoFrameSource& source, void* handle, const lg::VideoInfo& info, int32_t position,
                         std::vector<uint32_t>& pixels) {
    const lg::VideoFetch fetched = source.fetch(handle, position);
    if (fetched != lg::VideoFetch::Frame) return fetched;
    for (int32_t y = 0; y < info.height; ++y) {
        const uint32_t* row = source.row(handle, y);
        for (int32_t x = 0; x < info.width; ++x) pixels[size_t(y) * size_t(info.width) + size_t(x)] = row[x] & 0xFFFFFF;
    }
    return fetched;
}

class VideoSource : public ::testing::Test {
protected:
    // One folder for the clips of the whole suite, which several tests share.
    static void SetUpTestSuite() {
        scratch = new lgtest::ScratchDir;
        dir = scratch->path.string();
    }
    static void TearDownTestSuite() {
        delete scratch;
        scratch = nullptr;
        dir.clear();
    }
    void SetUp() override {
        if (!haveFfmpeg()) GTEST_SKIP() << "the ffmpeg tool is not installed";
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (handle) source.close(handle);
    }

    // Encodes the clip's frames (fed as raw BGR bytes) with the given output arguments;
    // an empty result when the tool refuses.
    static std::string makeVideo(const std::string& name, const Clip& clip, const std::string& args) {
        const std::string raw = dir + "/" + name + ".bgr";
        {
            std::ofstream out(raw, std::ios::binary);
            for (int k = 0; k < clip.frames; ++k) {
                for (int y = 0; y < clip.height; ++y) {
                    for (int x = 0; x < clip.width; ++x) {
                        const uint32_t c = expectedPixel(clip, k, x, y);
                        const char bgr[3] = {char(c), char(c >> 8), char(c >> 16)};
                        out.write(bgr, 3);
                    }
                }
            }
        }
        const std::string path = dir + "/" + name;
        const std::string command = "ffmpeg -hide_banner -nostdin -y -f rawvideo -pix_fmt bgr24 -s " +
                                    std::to_string(clip.width) + "x" + std::to_string(clip.height) +
                                    " -r 25 -i '" + raw + "' " + args + " '" + path + "'";
        const bool made = run(command);
        fs::remove(raw);
        return made ? path : std::string();
    }

    lg::VideoOpenResult open(const std::string& path) {
        return source.open(source.user, path.c_str(), request, &handle, &info);
    }

    static lgtest::ScratchDir* scratch;
    static std::string dir;
    lg::VideoFrameSource source = lg::ffmpegVideoSource();
    lg::VideoRequest request{0, 0, int64_t(1) << 26};  // any size the source decodes
    void* handle = nullptr;
    lg::VideoInfo info;
};
lgtest::ScratchDir* VideoSource::scratch = nullptr;
std::string VideoSource::dir;

// --- Exact pixels ------------------------------------------------------------------------

struct LosslessFormat {
    const char* name;     // file name, its extension picks the container
    const char* encoder;  // checked before use
    const char* args;
};

// Odd sizes everywhere; the MKV and WebM files keep no frame count, so their length is a
// guess from their duration; the MP4 has B-frames and irregular timestamps.
constexpr LosslessFormat LOSSLESS[] = {
    {"ffv1.mkv", "ffv1", "-c:v ffv1 -pix_fmt bgr0"},
    {"utvideo.avi", "utvideo", "-c:v utvideo -pix_fmt gbrp"},
    {"png.mov", "png", "-c:v png -pix_fmt rgb24"},
    {"raw.avi", "rawvideo", "-c:v rawvideo -pix_fmt bgr24"},
    {"x264rgb.mp4", "libx264rgb",
     "-vf setpts=N*N/25/TB -fps_mode passthrough -c:v libx264rgb -qp 0 -bf 3 -pix_fmt bgr0"},
    {"vp9.webm", "libvpx-vp9", "-c:v libvpx-vp9 -lossless 1 -pix_fmt gbrp -cpu-used 8"},
};

class LosslessVideo : public VideoSource, public ::testing::WithParamInterface<std::tuple<LosslessFormat, int>> {};

TEST_P(LosslessVideo, DeliversEveryFrameAfterTheFirstExactlyAndInOrder) {
    const auto [format, frames] = GetParam();
    if (!haveEncoder(format.encoder)) GTEST_SKIP() << format.encoder << " is not available";
    const Clip clip{37, 19, frames, false};
    const std::string path = makeVideo(std::to_string(frames) + format.name, clip, format.args);
    ASSERT_FALSE(path.empty());

    ASSERT_EQ(open(path), lg::VideoOpenResult::Ok);
    EXPECT_EQ(info.width, clip.width);
    EXPECT_EQ(info.height, clip.height);
    ASSERT_EQ(info.length, frames);

    std::vector<uint32_t> pixels(size_t(clip.width) * clip.height);
    for (int position = 1; position < frames; ++position) {
        ASSERT_EQ(fetchCopy(source, handle, info, position, pixels), lg::VideoFetch::Frame) << "position " << position;
        int wrong = 0;
        for (int y = 0; y < clip.height; ++y) {
            for (int x = 0; x < clip.width; ++x) {
                const uint32_t want = patternPixel(position, x, y);
                if (pixels[size_t(y) * clip.width + x] != want && wrong++ == 0) {
                    ADD_FAILURE() << "position " << position << " (" << x << ", " << y << "): " << std::hex
                                  << pixels[size_t(y) * clip.width + x] << " instead of " << want;
                }
            }
        }
        ASSERT_EQ(wrong, 0);
    }
    // Past the end: the stream has ended, also when asked again.
    EXPECT_EQ(fetchCopy(source, handle, info, frames, pixels), lg::VideoFetch::Ended);
    EXPECT_EQ(fetchCopy(source, handle, info, frames, pixels), lg::VideoFetch::Ended);
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessVideo,
                         ::testing::Combine(::testing::ValuesIn(LOSSLESS), ::testing::Values(1, 2, 50)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name + "_" + std::to_string(std::get<1>(info.param));
                         });

// --- Lossy codecs ------------------------------------------------------------------------

struct LossyFormat {
    const char* name;
    const char* encoder;
    int width;
    int height;
    const char* args;
};

// B-frames keep frames inside the decoder until the end of the file; the MKV and WebM files
// keep no count; the WebM has odd sides, so its chroma planes are rounded up.
constexpr LossyFormat LOSSY[] = {
    {"h264.mp4", "libx264", 128, 32, "-c:v libx264 -bf 3 -pix_fmt yuv420p -crf 18"},
    {"h264.mkv", "libx264", 128, 32, "-c:v libx264 -bf 3 -pix_fmt yuv420p -crf 18"},
    {"divx.avi", "mpeg4", 128, 32, "-c:v mpeg4 -vtag DX50 -bf 2 -q:v 2"},
    {"vp8.webm", "libvpx", 129, 33, "-c:v libvpx -pix_fmt yuv420p -b:v 1M -auto-alt-ref 1 -lag-in-frames 16"},
};

class LossyVideo : public VideoSource, public ::testing::WithParamInterface<LossyFormat> {};

TEST_P(LossyVideo, DeliversEveryFrameWithRoughlyTheRightColoursTopRowFirst) {
    const LossyFormat format = GetParam();
    if (!haveEncoder(format.encoder)) GTEST_SKIP() << format.encoder << " is not available";
    const int w = format.width;
    const int h = format.height;
    const std::string path = makeVideo(format.name, Clip{w, h, 50, true}, format.args);
    ASSERT_FALSE(path.empty());

    ASSERT_EQ(open(path), lg::VideoOpenResult::Ok);
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    ASSERT_EQ(info.length, 50);

    // Rows away from the edge between the halves, where chroma subsampling blurs.
    const int rows[] = {1, h / 4, h * 3 / 4, h - 2};
    const auto distance = [](uint32_t a, uint32_t b, int shift) {
        return std::abs(int(a >> shift & 255) - int(b >> shift & 255));
    };
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int position = 1; position < 50; ++position) {
        ASSERT_EQ(fetchCopy(source, handle, info, position, pixels), lg::VideoFetch::Frame) << "position " << position;
        // Each channel near its value, and no other frame nearer than this one.
        int nearest = -1;
        int best = INT32_MAX;
        for (int k = 0; k < 50; ++k) {
            int sum = 0;
            for (const int y : rows) {
                const uint32_t got = pixels[size_t(y) * w + w / 2];
                for (const int shift : {16, 8, 0}) sum += distance(got, halvesPixel(k, 0, y, h), shift);
            }
            if (sum < best) best = sum, nearest = k;
        }
        EXPECT_EQ(nearest, position);
        for (const int y : rows) {
            const uint32_t got = pixels[size_t(y) * w + w / 2];
            for (const int shift : {16, 8, 0}) {
                EXPECT_LE(distance(got, halvesPixel(position, 0, y, h), shift), 12)
                    << "position " << position << " row " << y << " channel shift " << shift;
            }
        }
    }
    EXPECT_EQ(fetchCopy(source, handle, info, 50, pixels), lg::VideoFetch::Ended);
}

INSTANTIATE_TEST_SUITE_P(Formats, LossyVideo, ::testing::ValuesIn(LOSSY), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name;
});

// --- Damaged files -----------------------------------------------------------------------

// The loop an importer runs: one page per position from 1, a failed position asked again for
// the next page. Returns, per page, the frame shown (-1: the fetch failed, -3: the stream had
// ended).
std::vector<int> importPages(const lg::VideoFrameSource& source, void* handle, const lg::VideoInfo& info) {
    std::vector<int> shown;
    std::vector<uint32_t> pixels(size_t(info.width) * info.height);
    int32_t position = 1;
    for (int32_t page = 0; page + 1 < info.length; ++page) {
        const lg::VideoFetch fetched = fetchCopy(source, handle, info, position, pixels);
        if (fetched != lg::VideoFetch::Frame) {
            shown.push_back(fetched == lg::VideoFetch::Ended ? -3 : -1);
            continue;
        }
        int frame = -2;  // not any frame of the clip
        for (int k = 0; k < 50 && frame < 0; ++k) {
            bool same = true;
            for (int i = 0; i < info.width * info.height && same; ++i) {
                same = pixels[size_t(i)] == patternPixel(k, i % info.width, i / info.width);
            }
            if (same) frame = k;
        }
        shown.push_back(frame);
        ++position;
    }
    return shown;
}

// Overwrites bytes of a file at offset bytes after the n-th (from 0) occurrence of marker.
void patchFile(const std::string& path, const std::string& marker, int n, size_t offset, const std::string& with) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    size_t at = bytes.find(marker);
    for (int k = 0; k < n && at != std::string::npos; ++k) at = bytes.find(marker, at + 1);
    ASSERT_NE(at, std::string::npos) << marker << " " << n;
    ASSERT_LE(at + offset + with.size(), bytes.size());
    f.seekp(std::streamoff(at + offset));
    f.write(with.data(), std::streamsize(with.size()));
}

TEST_F(VideoSource, FrameThatCannotBeDecodedFailsOnceAndTheFollowingPagesStayInStep) {
    // Frame 10 claims a width of 0, so the decoder rejects it; the MKV keeps no count.
    for (const char* name : {"broken.mov", "broken.mkv"}) {
        SCOPED_TRACE(name);
        const std::string path = makeVideo(name, Clip{16, 8, 30, false}, "-c:v png -pix_fmt rgb24");
        ASSERT_FALSE(path.empty());
        patchFile(path, "IHDR", 10, 4, std::string(4, '\0'));

        ASSERT_EQ(open(path), lg::VideoOpenResult::Ok);
        ASSERT_EQ(info.length, 30);
        const std::vector<int> shown = importPages(source, handle, info);
        for (int page = 0; page < int(shown.size()); ++page) {
            EXPECT_EQ(shown[size_t(page)], page + 1 == 10 ? -1 : page + 1) << "page " << page;
        }
        source.close(handle);
        handle = nullptr;
    }
}

TEST_F(VideoSource, TruncatedFileGivesItsFramesThenFailsWithoutHanging) {
    for (const char* name : {"cut.mkv", "cut.avi", "cut.mov"}) {
        SCOPED_TRACE(name);
        const std::string path = makeVideo(name, Clip{16, 8, 50, false}, "-c:v png -pix_fmt rgb24");
        ASSERT_FALSE(path.empty());
        fs::resize_file(path, fs::file_size(path) * 6 / 10);

        const lg::VideoOpenResult result = open(path);
        if (result != lg::VideoOpenResult::Ok) {
            // The index lives at the end of a MOV file, so nothing is left to read.
            EXPECT_EQ(result, lg::VideoOpenResult::NoStream);
            EXPECT_EQ(handle, nullptr);
            continue;
        }
        const std::vector<int> shown = importPages(source, handle, info);
        // Whole frames come out right and in order; after the cut the stream has ended (a
        // frame cut in half may fail first).
        size_t good = 0;
        while (good < shown.size() && shown[good] == int(good) + 1) ++good;
        EXPECT_GE(good, 10u);
        size_t page = good;
        if (page < shown.size() && shown[page] == -1) ++page;
        for (; page < shown.size(); ++page) EXPECT_EQ(shown[page], -3) << "page " << page;
        source.close(handle);
        handle = nullptr;
    }
}

TEST_F(VideoSource, FrameCountBeyondWhatTheFileHoldsIsOnlyAGuess) {
    const std::string path = makeVideo("claims.avi", Clip{16, 8, 5, false}, "-c:v png -pix_fmt rgb24");
    ASSERT_FALSE(path.empty());
    // The main header's total frames and the stream header's length both say 2^31 - 1.
    const std::string most("\xff\xff\xff\x7f", 4);
    patchFile(path, "avih", 0, 24, most);  // after tag, size and four fields
    patchFile(path, "strh", 0, 40, most);  // after tag, size and eight fields
    ASSERT_EQ(open(path), lg::VideoOpenResult::Ok);
    EXPECT_TRUE(info.estimated);
    std::vector<uint32_t> pixels(size_t(info.width) * info.height);
    int frames = 0;
    while (fetchCopy(source, handle, info, frames, pixels) == lg::VideoFetch::Frame) ++frames;
    EXPECT_EQ(frames, 5);
}

// Bytes this process has read from files so far.
int64_t bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = -1;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

// A Matroska file keeps no frame count. One of another size than asked for, or of more pixels,
// is refused by the size its header gives before a frame is decoded: less is read than its
// first frame alone holds (3,110,400 bytes of raw 1920 x 1080 pixels).
TEST_F(VideoSource, WrongSizeMkvIsRefusedBeforeItsFirstFrameIsDecoded) {
    const std::string path = dir + "/big.mkv";
    ASSERT_TRUE(run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 "
                    "-frames:v 6 -c:v rawvideo -pix_fmt yuv420p '" + path + "'"));
    const struct {
        lg::VideoRequest request;
        lg::VideoOpenResult result;
    } cases[] = {
        {{128, 32, int64_t(1) << 25}, lg::VideoOpenResult::WrongSize},
        {{0, 0, 1920 * 1080 - 1}, lg::VideoOpenResult::TooLarge},
    };
    for (const auto& c : cases) {
        request = c.request;
        const int64_t before = bytesRead();
        ASSERT_GE(before, 0);
        EXPECT_EQ(open(path), c.result);
        const int64_t read = bytesRead() - before;
        EXPECT_EQ(info.width, 1920);
        EXPECT_EQ(info.height, 1080);
        EXPECT_EQ(handle, nullptr);
        EXPECT_LT(read, 1 << 20);
    }
    // Asked for its own size it opens, its length a guess from its duration.
    request = {1920, 1080, int64_t(1) << 25};
    ASSERT_EQ(open(path), lg::VideoOpenResult::Ok);
    EXPECT_TRUE(info.estimated);
    EXPECT_EQ(info.length, 6);
}

TEST_F(VideoSource, RelativePathWithAColonNamesAFile) {
    ASSERT_FALSE(makeVideo("clip:1.mkv", Clip{8, 8, 2, false}, "-c:v ffv1 -pix_fmt bgr0").empty());
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const lg::VideoOpenResult result = open("clip:1.mkv");
    fs::current_path(before);
    EXPECT_EQ(result, lg::VideoOpenResult::Ok);
    EXPECT_EQ(info.length, 2);
}

TEST_F(VideoSource, FilesWithoutADecodableVideoStreamAreRefused) {
    const std::string text = dir + "/notes.avi";
    std::ofstream(text) << "not a video at all\n";
    const std::string empty = dir + "/empty.mkv";
    std::ofstream{empty};

    const std::string wav = dir + "/tone.wav";
    ASSERT_TRUE(run("ffmpeg -hide_banner -nostdin -y -f lavfi -i sine=duration=0.5 '" + wav + "'"));
    // An audio file with a cover picture: the picture is no video.
    const std::string cover = dir + "/cover.png";
    const std::string song = dir + "/song.mp3";
    ASSERT_TRUE(run("ffmpeg -hide_banner -nostdin -y -f lavfi -i testsrc=size=32x32 -frames:v 1 '" + cover + "'"));
    ASSERT_TRUE(run("ffmpeg -hide_banner -nostdin -y -i '" + wav + "' -i '" + cover +
                    "' -map 0 -map 1 -c:v png -disposition:v attached_pic '" + song + "'"));

    // A video stream whose four-character code no decoder knows.
    const Clip tiny{8, 8, 3, false};
    const std::string unknown = makeVideo("unknown.avi", tiny, "-c:v rawvideo -pix_fmt bgr24");
    ASSERT_FALSE(unknown.empty());
    patchFile(unknown, "strf", 0, 24, "ZZZZ");
    // A header claiming 40000 x 40000 pixels: refused before anything of that size is allocated.
    const std::string huge = makeVideo("huge.avi", tiny, "-c:v rawvideo -pix_fmt bgr24");
    ASSERT_FALSE(huge.empty());
    // BITMAPINFOHEADER after the tag and chunk size: biSize, biWidth, biHeight, biPlanes,
    // biBitCount, biCompression.
    const std::string side("\x40\x9c\0\0", 4);  // 40000, little-endian
    patchFile(huge, "strf", 0, 12, side + side);

    const struct {
        std::string path;
        lg::VideoOpenResult want;
    } cases[] = {
        {text, lg::VideoOpenResult::NoStream},
        {empty, lg::VideoOpenResult::NoStream},
        {dir + "/missing.avi", lg::VideoOpenResult::NoStream},
        {wav, lg::VideoOpenResult::NoStream},
        {song, lg::VideoOpenResult::NoStream},
        {unknown, lg::VideoOpenResult::NoDecoder},
        {huge, lg::VideoOpenResult::NoDecoder},
    };
    for (const auto& c : cases) {
        handle = reinterpret_cast<void*>(1);
        EXPECT_EQ(open(c.path), c.want) << c.path;
        EXPECT_EQ(handle, nullptr) << c.path;
        handle = nullptr;
    }
    source.close(nullptr);
}

}  // namespace
