#include "platform/video_ffmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace lg {
namespace {

// Far above any display, far below what would strain memory: 256 MiB of pixels per frame.
constexpr int64_t MAX_PIXELS = int64_t(1) << 26;

// Native-endian 32-bit 0x00RRGGBB for videos, whose top byte is padding (whatever swscale
// writes there), and 0xAARRGGBB for animated pictures, whose alpha counts.
constexpr AVPixelFormat VIDEO_FORMAT = AV_PIX_FMT_0RGB32;
constexpr AVPixelFormat ANIMATION_FORMAT = AV_PIX_FMT_RGB32;

// Same size in and out, so RGB sources take swscale's unscaled shuffles (exact, no dither);
// bilinear only matters for the chroma of YUV sources.
constexpr int SCALER_FLAGS = SWS_BILINEAR;

// Frames up to this size decode on one thread: they decode faster than threads can hand them
// over. Larger ones use FFmpeg's frame and slice threads on every core. The counting pass
// uses the same threads as fetch, so it sees the very frames and failures that fetch will.
constexpr int64_t ONE_THREAD_PIXELS = 640 * 480;

// Threads for large frames: LUMAGRID_THREADS when it is a positive number (to leave cores to
// others, or to compare), else 0, FFmpeg's word for one per core.
int decoderThreads() {
    const char* given = std::getenv("LUMAGRID_THREADS");
    const int n = given ? std::atoi(given) : 0;
    return n > 0 ? n : 0;
}

// Decoder errors in a row without new input before the stream counts as ended; a decoder that
// keeps failing must not spin forever.
constexpr int MAX_STUCK = 64;

struct Video {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    uint8_t* rgb[4] = {};  // one converted frame, rows aligned for swscale
    int rgbstride[4] = {};
    AVPixelFormat output = VIDEO_FORMAT;
    int stream = -1;
    int32_t width = 0;
    int32_t height = 0;
    int64_t cursor = 0;      // position of the next slot the decoder yields
    bool flushed = false;    // the demuxer has ended and the decoder was told so
    int stuck = 0;
    // What the scaler was last set up for.
    int scalerformat = AV_PIX_FMT_NONE;
    int scalerspace = -1;
    int scalerrange = -1;
};

enum class Slot { Frame, Bad, End };

void closeStream(Video& v) {
    sws_freeContext(v.scaler);
    v.scaler = nullptr;
    v.scalerformat = AV_PIX_FMT_NONE;
    av_freep(&v.rgb[0]);
    av_frame_free(&v.frame);
    av_packet_free(&v.packet);
    avcodec_free_context(&v.codec);
    avformat_close_input(&v.format);
    v.stream = -1;
    v.cursor = 0;
    v.flushed = false;
    v.stuck = 0;
}

// The first video stream in file order; a cover picture attached to an audio file is a
// "video" stream of one still image and does not count.
int firstVideoStream(const AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* st = format->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return int(i);
        }
    }
    return -1;
}

// A failed open with its reason: FFmpeg's words for an error code, or our own.
template <typename Result>
Result refuse(Result result, char (&why)[sizeof VideoInfo::error], int code, const char* text) {
    if (code < 0 && av_strerror(code, why, sizeof why) == 0) return result;
    std::snprintf(why, sizeof why, "%s", text);
    return result;
}

// Opens demuxer and decoder. counting: set up for the counting pass, which needs no pixels.
// A stream whose header gives frames of more than maxpixels is refused (TooLarge) before
// anything is decoded.
enum class Opened { Ok, NoStream, NoDecoder, TooLarge };
Opened openStream(Video& v, const char* path, bool counting, int64_t maxpixels, char (&why)[sizeof VideoInfo::error]) {
    using R = Opened;
    // "file:" keeps a colon in the name from choosing a protocol, and the whitelist keeps a
    // playlist inside the file from reaching anything but local files.
    const std::string url = std::string("file:") + path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&v.format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return refuse(R::NoStream, why, opened, "not a media file");
    // Reading the stream information may decode frames: a size the header states is
    // checked before that.
    if (const int early = firstVideoStream(v.format); early >= 0) {
        const AVCodecParameters* par = v.format->streams[early]->codecpar;
        v.width = par->width;
        v.height = par->height;
        if (int64_t(par->width) * par->height > maxpixels) return R::TooLarge;
    }
    if (const int found = avformat_find_stream_info(v.format, nullptr); found < 0)
        return refuse(R::NoStream, why, found, "its streams cannot be read");
    v.stream = firstVideoStream(v.format);
    if (v.stream < 0) return refuse(R::NoStream, why, 0, "it holds no video stream");

    const AVCodecParameters* par = v.format->streams[v.stream]->codecpar;
    v.width = par->width;
    v.height = par->height;
    if (par->width <= 0 || par->height <= 0) return refuse(R::NoDecoder, why, 0, "its frame size is unknown");
    if (int64_t(par->width) * par->height > maxpixels) return R::TooLarge;
    if (int64_t(par->width) * par->height > MAX_PIXELS) {
        std::snprintf(why, sizeof why, "its frames of %d x %d pixels are larger than %lld pixels", par->width,
                      par->height, static_cast<long long>(MAX_PIXELS));
        return R::NoDecoder;
    }
    if (par->format != AV_PIX_FMT_NONE && !sws_isSupportedInput(AVPixelFormat(par->format)))
        return refuse(R::NoDecoder, why, 0, "its pixel format cannot be converted");
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) {
        std::snprintf(why, sizeof why, "no decoder for its codec %s", avcodec_get_name(par->codec_id));
        return R::NoDecoder;
    }
    v.codec = avcodec_alloc_context3(decoder);
    if (!v.codec) return refuse(R::NoDecoder, why, AVERROR(ENOMEM), "");
    if (const int copied = avcodec_parameters_to_context(v.codec, par); copied < 0)
        return refuse(R::NoDecoder, why, copied, "its decoder cannot be set up");
    v.codec->max_pixels = MAX_PIXELS;  // also holds for frames whose size changes mid-stream
    const bool large = int64_t(par->width) * par->height > ONE_THREAD_PIXELS;
    v.codec->thread_count = large ? decoderThreads() : 1;
    v.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // The counting pass needs frames to come out, not to look right: skipping the loop
    // filter is a cheap speed-up that leaves the number of frames alone.
    if (counting) v.codec->skip_loop_filter = AVDISCARD_ALL;
    if (const int started = avcodec_open2(v.codec, decoder, nullptr); started < 0)
        return refuse(R::NoDecoder, why, started, "its decoder cannot be opened");

    v.packet = av_packet_alloc();
    v.frame = av_frame_alloc();
    if (!v.packet || !v.frame) return refuse(R::NoDecoder, why, AVERROR(ENOMEM), "");
    // Packets of the other streams are not wanted at all.
    for (unsigned i = 0; i < v.format->nb_streams; ++i) {
        if (int(i) != v.stream) v.format->streams[i]->discard = AVDISCARD_ALL;
    }
    return R::Ok;
}

// The decoder's next output: a frame (in v.frame), a packet or frame that failed, or the end.
// Feeds packets as the decoder asks and flushes it once the demuxer ends, so frames held back
// for reordering come out too. A read error ends the input like the end of the file does.
Slot nextSlot(Video& v) {
    for (;;) {
        int r = avcodec_receive_frame(v.codec, v.frame);
        if (r >= 0) {
            v.stuck = 0;
            if (v.frame->width != v.width || v.frame->height != v.height) return Slot::Bad;
            return Slot::Frame;
        }
        if (r == AVERROR_EOF) return Slot::End;
        if (r != AVERROR(EAGAIN)) return ++v.stuck > MAX_STUCK ? Slot::End : Slot::Bad;
        if (v.flushed) return Slot::End;

        r = av_read_frame(v.format, v.packet);
        if (r < 0) {
            avcodec_send_packet(v.codec, nullptr);
            v.flushed = true;
            continue;
        }
        if (v.packet->stream_index != v.stream) {
            av_packet_unref(v.packet);
            continue;
        }
        v.stuck = 0;
        r = avcodec_send_packet(v.codec, v.packet);
        av_packet_unref(v.packet);
        if (r < 0 && r != AVERROR(EAGAIN)) return Slot::Bad;
    }
}

bool isJpegRange(int format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return false;
    }
}

// Points the scaler at the frame's format, and for YUV at its colour matrix and range
// where the file states them.
bool prepareScaler(Video& v, const AVFrame* f) {
    if (v.scaler && f->format == v.scalerformat && f->colorspace == v.scalerspace && f->color_range == v.scalerrange) {
        return true;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    if (!desc) return false;
    v.scaler = sws_getCachedContext(v.scaler, v.width, v.height, AVPixelFormat(f->format), v.width, v.height,
                                    v.output, SCALER_FLAGS, nullptr, nullptr, nullptr);
    if (!v.scaler) {
        v.scalerformat = AV_PIX_FMT_NONE;
        return false;
    }
    const bool yuv = desc->nb_components >= 3 && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    const bool stated = f->colorspace != AVCOL_SPC_UNSPECIFIED || f->color_range == AVCOL_RANGE_JPEG;
    if (yuv && stated) {
        const int fullrange = f->color_range == AVCOL_RANGE_JPEG || isJpegRange(f->format);
        sws_setColorspaceDetails(v.scaler, sws_getCoefficients(f->colorspace), fullrange,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    v.scalerformat = f->format;
    v.scalerspace = f->colorspace;
    v.scalerrange = f->color_range;
    return true;
}

// Converts the decoded frame in place of the one before; the buffer is had on first use.
bool convert(Video& v) {
    const AVFrame* f = v.frame;
    if (!v.rgb[0] && av_image_alloc(v.rgb, v.rgbstride, v.width, v.height, v.output, 64) < 0) return false;
    if (!prepareScaler(v, f)) return false;
    return sws_scale(v.scaler, f->data, f->linesize, 0, v.height, v.rgb, v.rgbstride) == v.height;
}

// Frames the decoder yields, with failed slots counted like frames so that the count matches
// what fetch walks through.
int32_t countSlots(Video& v) {
    int64_t count = 0;
    while (nextSlot(v) != Slot::End) ++count;
    return count > INT32_MAX ? INT32_MAX : int32_t(count);
}

// Opens path and learns its length: the container's frame count where it records a
// believable one, else the frames counted on a second instance, so this one stays at the
// start without relying on seeking (Matroska, WebM and others keep no count, and a count that
// the file's bytes cannot hold comes from a damaged header).
Opened openCounted(Video& v, const char* path, int64_t maxpixels, int64_t& length, char (&why)[sizeof VideoInfo::error]) {
    Opened result = openStream(v, path, false, maxpixels, why);
    if (result != Opened::Ok) return result;
    length = v.format->streams[v.stream]->nb_frames;
    const int64_t bytes = avio_size(v.format->pb);
    if (length <= 0 || (bytes >= 0 && length > bytes)) {
        Video counter;
        result = openStream(counter, path, true, maxpixels, why);
        if (result == Opened::Ok) length = countSlots(counter);
        closeStream(counter);
    }
    return result;
}

VideoOpenResult open(void*, const char* path, void** handle, VideoInfo* info) {
    *handle = nullptr;
    av_log_set_level(AV_LOG_QUIET);
    info->error[0] = '\0';
    if (!path) return refuse(VideoOpenResult::NoStream, info->error, 0, "no path");
    auto* v = new (std::nothrow) Video;
    if (!v) return refuse(VideoOpenResult::NoStream, info->error, AVERROR(ENOMEM), "");
    int64_t length = 0;
    const Opened result = openCounted(*v, path, MAX_PIXELS, length, info->error);
    if (result != Opened::Ok) {
        if (result == Opened::TooLarge)
            std::snprintf(info->error, sizeof info->error, "its frames of %d x %d pixels are larger than %lld pixels",
                          v->width, v->height, static_cast<long long>(MAX_PIXELS));
        closeStream(*v);
        delete v;
        return result == Opened::NoStream ? VideoOpenResult::NoStream : VideoOpenResult::NoDecoder;
    }
    info->width = v->width;
    info->height = v->height;
    info->length = length > INT32_MAX ? INT32_MAX : int32_t(length);
    *handle = v;
    return VideoOpenResult::Ok;
}

VideoFetch fetch(void* handle, int32_t position, const uint32_t** pixels, size_t* stride) {
    auto* v = static_cast<Video*>(handle);
    if (!v || !pixels || !stride || position < 0) return VideoFetch::Failed;
    for (;;) {
        const Slot slot = nextSlot(*v);
        if (slot == Slot::End) return VideoFetch::Ended;
        const int64_t at = v->cursor++;
        if (at < position) continue;  // decoded only to reach the position (position 0, say)
        if (slot != Slot::Frame || !convert(*v)) return VideoFetch::Failed;
        *pixels = reinterpret_cast<const uint32_t*>(v->rgb[0]);
        *stride = size_t(v->rgbstride[0]) / sizeof(uint32_t);
        return VideoFetch::Frame;
    }
}

void close(void* handle) {
    auto* v = static_cast<Video*>(handle);
    if (!v) return;
    closeStream(*v);
    delete v;
}

// Animated pictures: every frame the decoder composes, from the first, alpha kept.
AnimationOpen openAnimation(void*, const char* path, int64_t maxpixels, void** handle, AnimationInfo* info) {
    *handle = nullptr;
    av_log_set_level(AV_LOG_QUIET);
    info->error[0] = '\0';
    auto* v = new (std::nothrow) Video;
    if (!v) return refuse(AnimationOpen::NotAnimation, info->error, AVERROR(ENOMEM), "");
    v->output = ANIMATION_FORMAT;
    int64_t length = 0;
    const Opened result = openCounted(*v, path, maxpixels, length, info->error);
    info->width = v->width;
    info->height = v->height;
    if (result != Opened::Ok) {
        closeStream(*v);
        delete v;
        return result == Opened::TooLarge ? AnimationOpen::TooLarge : AnimationOpen::NotAnimation;
    }
    info->framecount = length > INT32_MAX ? INT32_MAX : int32_t(length);
    *handle = v;
    return AnimationOpen::Ok;
}

const uint32_t* nextAnimationFrame(void* handle, size_t* stride) {
    auto* v = static_cast<Video*>(handle);
    if (!v || nextSlot(*v) != Slot::Frame || !convert(*v)) return nullptr;
    *stride = size_t(v->rgbstride[0]) / sizeof(uint32_t);
    return reinterpret_cast<const uint32_t*>(v->rgb[0]);
}

}  // namespace

AnimationSource ffmpegAnimationSource() {
    AnimationSource source;
    source.open = openAnimation;
    source.next = nextAnimationFrame;
    source.close = close;
    return source;
}

VideoFrameSource ffmpegVideoSource() {
    VideoFrameSource source;
    source.open = open;
    source.fetch = fetch;
    source.close = close;
    return source;
}

}  // namespace lg
