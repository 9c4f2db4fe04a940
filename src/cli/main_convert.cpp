// lumagrid-convert: the converter's front end; everything else lives in the core.
#include <csignal>
#include <cstdio>

#include "commands/convert.h"
#include "platform/media_modules.h"
#include "platform/output_ddp.h"
#include "platform/output_zedmd.h"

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
    // The media and font libraries are loaded only by a job that reads a file or a font of theirs.
    const lg::MediaServices media = lg::servicesOnDemand();
    lg::ConvertSources sources;
    sources.picture = media.picture;
    sources.video = media.video;
    sources.webp = media.webp;
    sources.apng = media.apng;
    sources.fonts = media.fonts;
    sources.zedmd = lg::zedmdOutput();
    sources.ddp = lg::ddpOutput();
    sources.stop = &stopSignal;
    return lg::runConvert(argc, argv, sources, stdout, stderr);
}
