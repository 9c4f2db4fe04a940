// Any bytes as a GIF file: read them, then compose every frame onto one canvas.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "import/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lg::GifAnimation gif;
    lg::readGifMemory(data, size, gif);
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
