#include "platform/video_ffmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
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
// over. Larger ones use FFmpeg's frame and slice threads on every core.
constexpr int64_t ONE_THREAD_PIXELS = 640 * 480;

// What the decoder's frames may take of the 512 MiB an import keeps under: the rest is for
// the pages, the converted band or frame, and the libraries themselves. Every frame thread
// holds a frame of its own besides the frames the stream refers back to, so large frames get
// fewer threads: at the pixel limit of a fitted source, one.
constexpr int64_t DECODER_FRAME_BUDGET = int64_t(320) << 20;
constexpr int64_t REFERENCE_FRAMES = 4;  // what common streams keep (H.264 at level 5 and up, VP9, AV1)
constexpr int64_t FRAMES_PER_THREAD = 2;

// Threads for large frames: LUMAGRID_THREADS when it is a positive number (to leave cores to
// others, or to compare), else one per core; either way no more than the budget allows.
int decoderThreads(const AVCodecParameters* par) {
    const char* given = std::getenv("LUMAGRID_THREADS");
    int wanted = given ? std::atoi(given) : 0;
    if (wanted <= 0) wanted = av_cpu_count();
    int frame = av_image_get_buffer_size(AVPixelFormat(par->format), par->width, par->height, 1);
    if (frame <= 0) frame = int(std::min<int64_t>(INT32_MAX, int64_t(par->width) * par->height * 3 / 2));
    const int64_t frames = DECODER_FRAME_BUDGET / frame - REFERENCE_FRAMES;
    const int64_t allowed = std::max<int64_t>(1, frames / FRAMES_PER_THREAD);
    return int(std::min<int64_t>(wanted, allowed));
}

// YUV 4:2:0 frames (what nearly every video holds) are converted band by band as rows are
// asked for: FFmpeg's converter takes each pair of rows on its own, so a band that starts on
// an even row comes out exactly as the same rows of the whole frame would, and a band this
// small stays in the processor's cache between conversion and use. Rows no one asks for (the
// edges a cover fit cuts) are never converted.
constexpr int BAND_ROWS = 16;

// Decoder errors in a row without new input before the stream counts as ended; a decoder that
// keeps failing must not spin forever.
constexpr int MAX_STUCK = 64;

// A converter and what it was last set up for.
struct Scaler {
    SwsContext* context = nullptr;
    int format = AV_PIX_FMT_NONE;
    int space = -1;
    int range = -1;
};

struct Video {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    Scaler whole;          // converts a frame at once
    Scaler band;           // converts BAND_ROWS rows of a 4:2:0 frame
    uint8_t* rgb[4] = {};  // one converted frame, or one band, rows aligned for swscale
    int rgbstride[4] = {};
    int rgbrows = 0;       // rows rgb holds room for
    bool banded = false;   // the frame last fetched is converted band by band
    int32_t bandstart = -1;  // its first row in rgb; -1: nothing converted yet
    AVPixelFormat output = VIDEO_FORMAT;
    int stream = -1;
    int32_t width = 0;
    int32_t height = 0;
    int64_t cursor = 0;      // position of the next slot the decoder yields
    bool flushed = false;    // the demuxer has ended and the decoder was told so
    int stuck = 0;
};

enum class Slot { Frame, Bad, End };

void closeStream(Video& v) {
    sws_freeContext(v.whole.context);
    sws_freeContext(v.band.context);
    v.whole = Scaler{};
    v.band = Scaler{};
    av_freep(&v.rgb[0]);
    v.rgbrows = 0;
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

// Why frames above MAX_PIXELS are refused, whatever a caller would allow.
void sayTooManyPixels(char (&why)[sizeof VideoInfo::error], int width, int height) {
    std::snprintf(why, sizeof why, "its frames of %d x %d pixels are larger than %lld pixels", width, height,
                  static_cast<long long>(MAX_PIXELS));
}

// The size a stream's header gives, held to what the caller can take: its exact size when it
// asks for one, and its pixel limit.
enum class Opened { Ok, NoStream, NoDecoder, TooLarge, WrongSize };
Opened checkSize(const VideoRequest& request, int width, int height) {
    if (width <= 0 || height <= 0) return Opened::Ok;  // not known yet
    if (request.width > 0 && (width != request.width || height != request.height)) return Opened::WrongSize;
    if (int64_t(width) * height > request.maxpixels) return Opened::TooLarge;
    return Opened::Ok;
}

// Opens demuxer and decoder. counting: set up for the counting pass, which needs no pixels.
// A stream whose header gives another size than the request's, or more pixels, is refused
// (WrongSize, TooLarge) before anything is decoded.
Opened openStream(Video& v, const char* path, bool counting, const VideoRequest& request, char (&why)[sizeof VideoInfo::error]) {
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
        if (const Opened sized = checkSize(request, par->width, par->height); sized != R::Ok) return sized;
    }
    if (const int found = avformat_find_stream_info(v.format, nullptr); found < 0)
        return refuse(R::NoStream, why, found, "its streams cannot be read");
    v.stream = firstVideoStream(v.format);
    if (v.stream < 0) return refuse(R::NoStream, why, 0, "it holds no video stream");

    const AVCodecParameters* par = v.format->streams[v.stream]->codecpar;
    v.width = par->width;
    v.height = par->height;
    if (par->width <= 0 || par->height <= 0) return refuse(R::NoDecoder, why, 0, "its frame size is unknown");
    if (const Opened sized = checkSize(request, par->width, par->height); sized != R::Ok) return sized;
    if (int64_t(par->width) * par->height > MAX_PIXELS) {
        sayTooManyPixels(why, par->width, par->height);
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
    v.codec->thread_count = large ? decoderThreads(par) : 1;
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

// Points a converter of `rows` rows at the frame's format, and for YUV at its colour matrix
// and range where the file states them.
bool prepareScaler(Scaler& c, const Video& v, const AVFrame* f, int rows) {
    if (c.context && f->format == c.format && f->colorspace == c.space && f->color_range == c.range) return true;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    if (!desc) return false;
    c.context = sws_getCachedContext(c.context, v.width, rows, AVPixelFormat(f->format), v.width, rows, v.output,
                                     SCALER_FLAGS, nullptr, nullptr, nullptr);
    if (!c.context) {
        c.format = AV_PIX_FMT_NONE;
        return false;
    }
    const bool yuv = desc->nb_components >= 3 && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    const bool stated = f->colorspace != AVCOL_SPC_UNSPECIFIED || f->color_range == AVCOL_RANGE_JPEG;
    if (yuv && stated) {
        const int fullrange = f->color_range == AVCOL_RANGE_JPEG || isJpegRange(f->format);
        sws_setColorspaceDetails(c.context, sws_getCoefficients(f->colorspace), fullrange,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    c.format = f->format;
    c.space = f->colorspace;
    c.range = f->color_range;
    return true;
}

bool ensureRows(Video& v, int rows) {
    if (v.rgbrows >= rows) return true;
    av_freep(&v.rgb[0]);
    v.rgbrows = 0;
    if (av_image_alloc(v.rgb, v.rgbstride, v.width, rows, v.output, 64) < 0) return false;
    v.rgbrows = rows;
    return true;
}

// Readies the frame just decoded for reading: banded for 4:2:0 video frames of an even
// height, else converted whole at once.
bool startFrame(Video& v) {
    const AVFrame* f = v.frame;
    v.banded = v.output == VIDEO_FORMAT && (f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P) &&
               v.height % 2 == 0 && v.height >= 2 * BAND_ROWS;
    v.bandstart = -1;
    if (v.banded) return ensureRows(v, BAND_ROWS) && prepareScaler(v.band, v, f, BAND_ROWS);
    return ensureRows(v, v.height) && prepareScaler(v.whole, v, f, v.height) &&
           sws_scale(v.whole.context, f->data, f->linesize, 0, v.height, v.rgb, v.rgbstride) == v.height;
}

// Row y of the frame, converting the band that holds it first when it is banded. Bands start
// on even rows; the last one ends at the bottom, overlapping the one before.
const uint32_t* frameRow(Video& v, int32_t y) {
    if (y < 0 || y >= v.height) y = y < 0 ? 0 : v.height - 1;
    if (v.banded && (v.bandstart < 0 || y < v.bandstart || y >= v.bandstart + BAND_ROWS)) {
        const int start = std::min(y & ~1, v.height - BAND_ROWS);
        const AVFrame* f = v.frame;
        const uint8_t* planes[4] = {f->data[0] + ptrdiff_t(start) * f->linesize[0],
                                    f->data[1] + ptrdiff_t(start / 2) * f->linesize[1],
                                    f->data[2] + ptrdiff_t(start / 2) * f->linesize[2], nullptr};
        if (sws_scale(v.band.context, planes, f->linesize, 0, BAND_ROWS, v.rgb, v.rgbstride) != BAND_ROWS)
            std::memset(v.rgb[0], 0, size_t(v.rgbstride[0]) * BAND_ROWS);
        v.bandstart = start;
    }
    const int32_t at = v.banded ? y - v.bandstart : y;
    return reinterpret_cast<const uint32_t*>(v.rgb[0] + ptrdiff_t(at) * v.rgbstride[0]);
}

// Frames the decoder yields, with failed slots counted like frames so that the count matches
// what the animation source walks through.
int32_t countSlots(Video& v) {
    int64_t count = 0;
    while (nextSlot(v) != Slot::End) ++count;
    return count > INT32_MAX ? INT32_MAX : int32_t(count);
}

// An animated picture's length: its frames counted on a second instance, so this one stays at
// the start without relying on seeking (APNG files record no count FFmpeg reads).
Opened openCounted(Video& v, const char* path, const VideoRequest& request, int64_t& length,
                   char (&why)[sizeof VideoInfo::error]) {
    Opened result = openStream(v, path, false, request, why);
    if (result != Opened::Ok) return result;
    Video counter;
    result = openStream(counter, path, true, request, why);
    if (result == Opened::Ok) length = countSlots(counter);
    closeStream(counter);
    return result;
}

// A video's length without decoding it: the container's frame count where it records a
// believable one (a count that the file's bytes cannot hold comes from a damaged header),
// else a guess from the stream's (or the file's) duration and its frame rate, or 0.
int64_t videoLength(const Video& v, bool& estimated) {
    const AVStream* st = v.format->streams[v.stream];
    const int64_t bytes = avio_size(v.format->pb);
    estimated = false;
    if (st->nb_frames > 0 && (bytes < 0 || st->nb_frames <= bytes)) return st->nb_frames;
    estimated = true;
    const AVRational rate =
        st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return 0;
    double seconds = 0;
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE) seconds = double(st->duration) * av_q2d(st->time_base);
    else if (v.format->duration > 0) seconds = double(v.format->duration) / AV_TIME_BASE;
    const double frames = seconds * av_q2d(rate) + 0.5;
    return frames >= double(INT32_MAX) ? INT32_MAX : int64_t(frames);
}

VideoOpenResult open(void*, const char* path, const VideoRequest& request, void** handle, VideoInfo* info) {
    *handle = nullptr;
    av_log_set_level(AV_LOG_QUIET);
    info->error[0] = '\0';
    if (!path) return refuse(VideoOpenResult::NoStream, info->error, 0, "no path");
    auto* v = new (std::nothrow) Video;
    if (!v) return refuse(VideoOpenResult::NoStream, info->error, AVERROR(ENOMEM), "");
    // Beyond MAX_PIXELS nothing is decoded, whatever the caller would take.
    VideoRequest held = request;
    if (held.maxpixels <= 0 || held.maxpixels > MAX_PIXELS) held.maxpixels = MAX_PIXELS;
    const Opened result = openStream(*v, path, false, held, info->error);
    info->width = v->width;
    info->height = v->height;
    if (result != Opened::Ok) {
        const bool ownLimit = result == Opened::TooLarge && held.maxpixels == MAX_PIXELS &&
                              int64_t(v->width) * v->height > MAX_PIXELS;
        if (ownLimit) sayTooManyPixels(info->error, v->width, v->height);
        closeStream(*v);
        delete v;
        switch (result) {
            case Opened::NoStream: return VideoOpenResult::NoStream;
            case Opened::WrongSize: return VideoOpenResult::WrongSize;
            case Opened::TooLarge: return ownLimit ? VideoOpenResult::NoDecoder : VideoOpenResult::TooLarge;
            default: return VideoOpenResult::NoDecoder;
        }
    }
    const int64_t length = videoLength(*v, info->estimated);
    info->length = length > INT32_MAX ? INT32_MAX : int32_t(length);
    *handle = v;
    return VideoOpenResult::Ok;
}

VideoFetch fetch(void* handle, int32_t position) {
    auto* v = static_cast<Video*>(handle);
    if (!v || position < 0) return VideoFetch::Failed;
    for (;;) {
        const Slot slot = nextSlot(*v);
        if (slot == Slot::End) return VideoFetch::Ended;
        const int64_t at = v->cursor++;
        if (at < position) continue;  // decoded only to reach the position (position 0, say)
        return slot == Slot::Frame && startFrame(*v) ? VideoFetch::Frame : VideoFetch::Failed;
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
    const Opened result = openCounted(*v, path, VideoRequest{0, 0, maxpixels}, length, info->error);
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

const uint32_t* row(void* handle, int32_t y) { return frameRow(*static_cast<Video*>(handle), y); }

// The frame last decoded, timed by its stream: where it starts (the decoder's best guess) and
// how long its packet lasts.
bool frameTime(void* handle, FrameTime* time) {
    const auto* v = static_cast<const Video*>(handle);
    if (!v || !v->frame || v->stream < 0) return false;
    const int64_t at = v->frame->best_effort_timestamp;
    if (at == AV_NOPTS_VALUE) return false;
    const AVRational base = v->format->streams[v->stream]->time_base;
    constexpr AVRational MICROSECONDS{1, 1000000};
    time->start = av_rescale_q(at, base, MICROSECONDS);
    time->duration = v->frame->pkt_duration > 0 ? av_rescale_q(v->frame->pkt_duration, base, MICROSECONDS) : -1;
    return true;
}

const uint32_t* nextAnimationFrame(void* handle, size_t* stride) {
    auto* v = static_cast<Video*>(handle);
    if (!v || nextSlot(*v) != Slot::Frame || !startFrame(*v)) return nullptr;
    *stride = size_t(v->rgbstride[0]) / sizeof(uint32_t);
    return reinterpret_cast<const uint32_t*>(v->rgb[0]);
}

}  // namespace

AnimationSource ffmpegAnimationSource() {
    return {.open = openAnimation, .next = nextAnimationFrame, .time = frameTime, .close = close};
}

VideoFrameSource ffmpegVideoSource() { return {.open = open, .fetch = fetch, .row = row, .time = frameTime, .close = close}; }

}  // namespace lg
