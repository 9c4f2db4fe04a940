// The FFmpeg video source and APNG animation source as a module (see media_modules.h).
#include "platform/media_modules.h"
#include "platform/video_ffmpeg.h"

LUMAGRID_MODULE_EXPORT bool LUMAGRID_MODULE_ENTRY(const char* version, size_t size, lg::MediaServices* services) {
    if (!lg::moduleFits(version, size)) return false;
    services->video = lg::ffmpegVideoSource();
    services->apng = lg::ffmpegAnimationSource();
    return true;
}
