// lumagrid-convert: the converter's front end; everything else lives in the core.
#include <cstdio>

#include "commands/convert.h"
#include "platform/picture_pixbuf.h"
#include "platform/animation_webp.h"
#include "platform/font_freetype.h"
#include "platform/video_ffmpeg.h"

int main(int argc, char** argv) {
    const lg::ConvertSources sources{lg::pixbufPictureDecoder(), lg::ffmpegVideoSource(), lg::webpAnimationSource(),
                                     lg::ffmpegAnimationSource(), lg::freetypeFontService()};
    return lg::runConvert(argc, argv, sources, stdout, stderr);
}
