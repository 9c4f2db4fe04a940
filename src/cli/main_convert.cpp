// lumagrid-convert: the converter's front end; everything else lives in the core.
#include <csignal>
#include <cstdio>

#include "commands/convert.h"
#include "platform/picture_pixbuf.h"
#include "platform/animation_webp.h"
#include "platform/font_freetype.h"
#include "platform/output_ddp.h"
#include "platform/output_zedmd.h"
#include "platform/video_ffmpeg.h"

namespace {

// The signal that asked the run to stop; the run checks it between frames and files, so it
// can remove what it had begun to write.
volatile std::sig_atomic_t stopSignal = 0;

void askToStop(int signal) { stopSignal = signal; }

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // reads and writes go on; the run stops at its next check
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    catchStopSignals();
    lg::ConvertSources sources;
    sources.picture = lg::pixbufPictureDecoder();
    sources.video = lg::ffmpegVideoSource();
    sources.webp = lg::webpAnimationSource();
    sources.apng = lg::ffmpegAnimationSource();
    sources.zedmd = lg::zedmdOutput();
    sources.ddp = lg::ddpOutput();
    sources.fonts = lg::freetypeFontService();
    sources.stop = &stopSignal;
    return lg::runConvert(argc, argv, sources, stdout, stderr);
}
