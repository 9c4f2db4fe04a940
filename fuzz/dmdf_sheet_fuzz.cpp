// Any bytes as a DMDF font sheet loaded by the picture import onto a 38 x 10 display (the
// sheet export's cells would be 2 x 2): every glyph into its cell, then each dithering mode.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "formats/dmdf.h"
#include "fuzz_app.h"
#include "core/luminance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lgfuzz::FuzzApp f(lgfuzz::displayOf(38, 10), 1);
    static lg::LuminanceGrid grid;
    static bool ready = f.ok && lg::createLuminanceGrid(grid, f.app.settings.xres, f.app.settings.yres);
    if (!ready) return 0;
    lg::ByteReader reader = lg::memoryByteReader(data, size);
    std::memset(grid.values, 0, sizeof(int32_t) * f.app.store.pagesize);
    if (!lg::readDmdfSheet(f.app.palette, reader, grid)) return 0;
    int32_t read[38 * 10];
    std::memcpy(read, grid.values, sizeof read);
    for (lg::DitherMode mode : {lg::DitherMode::None, lg::DitherMode::Ordered, lg::DitherMode::Stucki}) {
        std::memcpy(grid.values, read, sizeof read);
        lg::ditherIntoPage(f.app.palette, grid, mode, 0, f.app.store.pages[0].dots);
        if (!lgfuzz::pagesValid(f.app)) __builtin_trap();
    }
    return 0;
}
