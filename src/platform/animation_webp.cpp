/*
 * Plays WebP files through the AnimationSource callbacks. open maps the file read-only, reads the
 * canvas size from the header to refuse oversized canvases before decoding, and creates libwebp's
 * animation decoder over the mapping. next hands out each composed canvas in turn, and frameTime
 * reports when the frame last handed out starts and how long it lasts. Everything lives in one
 * heap Webp behind the handle, and closeWebp frees it together with the mapping and the decoder.
 */
#include "platform/animation_webp.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace lg {
namespace {

// The file stays mapped while the decoder reads frames from it.
struct Webp {
    // MAP_FAILED marks that nothing is mapped, so closeWebp unmaps only what open mapped.
    void* bytes = MAP_FAILED;
    size_t size = 0;
    WebPAnimDecoder* decoder = nullptr;
    uint32_t width = 0;
    int shown = 0;  // milliseconds: end of the frame before the last one returned
    int ends = 0;   // ... and of the last one
};

void closeWebp(void* handle) {
    auto* w = static_cast<Webp*>(handle);
    if (!w) return;
    WebPAnimDecoderDelete(w->decoder);
    if (w->bytes != MAP_FAILED) munmap(w->bytes, w->size);
    delete w;
}

// Also called with a null w when the allocation failed; closeWebp returns early for null.
AnimationOpen fail(Webp* w, AnimationInfo* info, const char* why) {
    std::snprintf(info->error, sizeof info->error, "%s", why);
    closeWebp(w);
    return AnimationOpen::NotAnimation;
}

AnimationOpen open(void*, const char* path, int64_t maxpixels, void** handle, AnimationInfo* info) {
    *handle = nullptr;
    info->error[0] = '\0';
    auto* w = new (std::nothrow) Webp;
    if (!w) return fail(w, info, "no memory");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    // A zero size is refused here, since mmap cannot map zero bytes.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        const char* why = fd < 0 ? std::strerror(errno) : "it is empty or no regular file";
        if (fd >= 0) ::close(fd);
        return fail(w, info, why);
    }
    w->size = size_t(st.st_size);
    // The mapping stays valid after the descriptor is closed, which happens right after, whether
    // or not mmap succeeded.
    w->bytes = mmap(nullptr, w->size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (w->bytes == MAP_FAILED) return fail(w, info, std::strerror(errno));

    const WebPData data{static_cast<const uint8_t*>(w->bytes), w->size};
    // The canvas size from the header, before the decoder allocates the canvas.
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.bytes, data.size, &features) != VP8_STATUS_OK) return fail(w, info, "it is no WebP file");
    info->width = features.width;
    info->height = features.height;
    // Widened to 64 bits so the product cannot overflow; width and height are already set, so the
    // caller can report them with TooLarge.
    if (int64_t(features.width) * features.height > maxpixels) {
        closeWebp(w);
        return AnimationOpen::TooLarge;
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return fail(w, info, "libwebp is not the version built against");
    options.color_mode = MODE_BGRA;  // 0xAARRGGBB in a native little-endian word
    options.use_threads = 0;
    w->decoder = WebPAnimDecoderNew(&data, &options);
    if (!w->decoder) return fail(w, info, "its frames cannot be decoded");
    WebPAnimInfo anim;
    if (!WebPAnimDecoderGetInfo(w->decoder, &anim)) return fail(w, info, "its frames cannot be decoded");
    // The decoder's canvas size replaces the header's, since that is the size of the frames
    // actually returned.
    info->width = int32_t(anim.canvas_width);
    info->height = int32_t(anim.canvas_height);
    info->framecount = int32_t(anim.frame_count);
    // Kept as the stride in 32-bit pixels: the canvas rows are packed at four bytes per pixel.
    w->width = anim.canvas_width;
    *handle = w;
    return AnimationOpen::Ok;
}

const uint32_t* next(void* handle, size_t* stride) {
    auto* w = static_cast<Webp*>(handle);
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!w || !WebPAnimDecoderHasMoreFrames(w->decoder) || !WebPAnimDecoderGetNext(w->decoder, &canvas, &timestamp))
        return nullptr;
    *stride = w->width;
    // Shifts the end times along: timestamps 100 then 250 leave the second frame with shown 100
    // and ends 250.
    w->shown = w->ends;
    w->ends = timestamp;  // libwebp gives the time at which the frame ends
    return reinterpret_cast<const uint32_t*>(canvas);
}

bool frameTime(void* handle, FrameTime* time) {
    const auto* w = static_cast<const Webp*>(handle);
    // Milliseconds become microseconds: the example above gives a start of 100000 and a length of
    // 150000. Before the first frame, both are zero.
    if (!w) return false;
    *time = FrameTime{int64_t(w->shown) * 1000, int64_t(w->ends - w->shown) * 1000};
    return true;
}

}  // namespace

AnimationSource webpAnimationSource() { return {.open = open, .next = next, .time = frameTime, .close = closeWebp}; }

}  // namespace lg
