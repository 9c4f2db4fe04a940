// Opens a video with the FFmpeg source and fetches every frame from position 1 on to the end
// of the stream, as the animation import does; bench/video_vs_ffmpeg.sh times it against the ffmpeg tool.
#include <cstdio>

#include "platform/video_ffmpeg.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s VIDEO\n", argv[0]);
        return 2;
    }
    const lg::VideoFrameSource source = lg::ffmpegVideoSource();
    void* handle = nullptr;
    lg::VideoInfo info;
    if (source.open(source.user, argv[1], lg::VideoRequest{0, 0, int64_t(1) << 26}, &handle, &info) != lg::VideoOpenResult::Ok) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    uint32_t checksum = 0;
    int32_t failed = 0;
    int32_t position = 1;
    int32_t fetched = 0;
    for (;;) {
        const lg::VideoFetch result = source.fetch(handle, position);
        if (result == lg::VideoFetch::Ended) break;
        if (result != lg::VideoFetch::Frame) {
            ++failed;
            continue;
        }
        ++fetched;
        ++position;
        for (int32_t y = 0; y < info.height; ++y) {
            const uint32_t* row = source.row(handle, y);
            for (int32_t x = 0; x < info.width; ++x) checksum = checksum * 31 + (row[x] & 0xFFFFFF);
        }
    }
    source.close(handle);
    std::printf("%dx%d, %d frames, %d failed, checksum %08x\n", info.width, info.height, fetched, failed, checksum);
    return failed ? 1 : 0;
}
