// lumagrid-convert: the converter's front end; everything else lives in the core.
#include <cstdio>

#include "commands/convert.h"
#include "platform/picture_pixbuf.h"
#include "platform/video_ffmpeg.h"

int main(int argc, char** argv) {
    return lg::runConvert(argc, argv, lg::ConvertSources{lg::pixbufPictureDecoder(), lg::ffmpegVideoSource()}, stdout,
                          stderr);
}
