// lumagrid-convert: the converter's front end; everything else lives in the core.
#include <cstdio>

#include "commands/convert.h"
#include "platform/picture_pixbuf.h"
#include "platform/animation_webp.h"
#include "platform/output_ddp.h"
#include "platform/output_zedmd.h"
#include "platform/video_ffmpeg.h"

int main(int argc, char** argv) {
    const lg::ConvertSources sources{lg::pixbufPictureDecoder(), lg::ffmpegVideoSource(), lg::webpAnimationSource(),
                                     lg::ffmpegAnimationSource(), lg::zedmdOutput(), lg::ddpOutput()};
    return lg::runConvert(argc, argv, sources, stdout, stderr);
}
