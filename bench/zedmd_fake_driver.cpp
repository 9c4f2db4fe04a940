// A ZeDMD on a pseudo-terminal for bench/panel_output.sh: prints the port to open, then plays
// the device until its standard input ends, and prints the frames it rendered.
// Usage: zedmd_fake_driver [WIDTH HEIGHT]   (default 128 32)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_zedmd.h"

int main(int argc, char** argv) {
    lgtest::FakeZedmdConfig config;
    config.keepframes = false;
    if (argc > 2) {
        config.width = std::atoi(argv[1]);
        config.height = std::atoi(argv[2]);
    }
    lgtest::FakeZedmd device(config);
    if (!device.ok()) {
        std::fprintf(stderr, "zedmd_fake_driver: no pseudo-terminal\n");
        return 1;
    }
    std::printf("%s\n", device.port().c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::printf("frames %zu\n", device.frameCount());
    return 0;
}
