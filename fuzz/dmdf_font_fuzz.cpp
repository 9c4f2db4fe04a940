// Any bytes as a full-page DMDF font loaded by the animation import: 95 pages. The display
// takes the header's cell size when it is at most 16 x 16, so most inputs pass the size
// check, else 8 x 4; byte 9, which the readers ignore, picks the dithering mode.
#include <cstddef>
#include <cstdint>

#include "formats/dmdf.h"
#include "fuzz_app.h"
#include "commands/import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t xres = 8, yres = 4;
    lg::DitherMode mode = lg::DitherMode::None;
    if (size >= lg::DMDF_HEADER_SIZE) {
        if (data[8] >= 1 && data[8] <= 16 && data[10] >= 1 && data[10] <= 16) xres = data[8], yres = data[10];
        mode = lg::DitherMode(data[9] % 3);
    }
    lgfuzz::FuzzApp f(lgfuzz::displayOf(xres, yres), 128);
    if (!f.ok) return 0;
    lg::ByteReader reader = lg::memoryByteReader(data, size);
    const lg::ImportResult result = lg::importFontAnimation(f.app, mode, reader);
    if (result == lg::ImportResult::Loaded && f.app.store.pagecount != lg::DMDF_GLYPHS) __builtin_trap();
    if (f.app.store.currentpage != 0 || !lgfuzz::pagesValid(f.app)) __builtin_trap();
    return 0;
}
