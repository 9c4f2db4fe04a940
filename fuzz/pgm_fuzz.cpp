// Any bytes as a PGM file loaded by the picture import onto a 8 x 4 display: the header, the
// samples as they stand, then each dithering mode over them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "formats/pgm.h"
#include "fuzz_app.h"
#include "core/luminance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lgfuzz::FuzzApp f(lgfuzz::displayOf(8, 4), 1);
    static lg::LuminanceGrid grid;
    static bool ready = f.ok && lg::createLuminanceGrid(grid, f.app.settings.xres, f.app.settings.yres);
    if (!ready) return 0;
    lg::ByteReader reader = lg::memoryByteReader(data, size);
    lg::PgmHeader header;
    if (!lg::readPgmHeader(reader, header)) return 0;
    int32_t samples[8 * 4];
    lg::readPgmSamples(reader, samples, 8 * 4);
    for (lg::DitherMode mode : {lg::DitherMode::None, lg::DitherMode::Ordered, lg::DitherMode::Stucki}) {
        std::memcpy(grid.values, samples, sizeof samples);
        lg::ditherIntoPage(f.app.palette, grid, mode, int32_t(size), f.app.store.pages[0].dots);
        if (!lgfuzz::pagesValid(f.app)) __builtin_trap();
    }
    return 0;
}
