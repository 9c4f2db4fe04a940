// Any bytes as a GIF file: read them, then compose every frame onto one canvas. Inputs of odd
// length go through a file (an in-memory one), which the reader reads again for each frame;
// the others through readGifMemory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/gif.h"

namespace {

// The path of an in-memory file holding the bytes, or "" when it cannot be had.
std::string asFile(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("gif_fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0) return "";
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0) return "";
        done += size_t(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lg::GifAnimation gif;
    const std::string path = size % 2 ? asFile(data, size) : "";
    if (path.empty()) lg::readGifMemory(data, size, gif);
    else lg::readGif(path.c_str(), gif);
    // The importer only composes screens the size of the display; a bounded canvas keeps the
    // fuzzer within memory while frames still reach past its edges.
    const size_t area = size_t(gif.screenwidth) * gif.screenheight;
    if (area > 0 && area <= (size_t(1) << 16)) {
        std::vector<uint32_t> canvas(area, 0);
        while (lg::composeNextFrame(gif, canvas.data())) {
        }
    }
    lg::releaseGif(gif);
    return 0;
}
