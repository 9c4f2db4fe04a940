// Any bytes as a TXT picture read into pages of an 8 x 4 display from page 0 on. Appends
// fail after 64 pages (as when memory runs out), so the later pages of a long input
// overwrite the last one.
#include <cstddef>
#include <cstdint>

#include "formats/txt.h"
#include "fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lgfuzz::FuzzApp f(lgfuzz::displayOf(8, 4), 64);
    if (!f.ok) return 0;
    lg::ByteReader reader = lg::memoryByteReader(data, size);
    lg::readTxtPages(f.app.store, f.app.settings.numcolors, reader);
    if (f.app.store.currentpage != 0 || !lgfuzz::pagesValid(f.app)) __builtin_trap();
    return 0;
}
