// Any bytes as a TXT picture read into pages of an 8 x 4 display from page 0 on. Appends
// fail after 64 pages (as when memory runs out), so the later pages of a long input
// overwrite the last one. A refused input changes no page.
#include <cstddef>
#include <cstdint>

#include "commands/import.h"
#include "formats/txt.h"
#include "fuzz_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lgfuzz::FuzzApp f(lgfuzz::displayOf(8, 4), 64);
    if (!f.ok) return 0;
    lg::ByteReader reader = lg::memoryByteReader(data, size);
    lg::PageStore& store = f.app.store;
    lg::TxtRead read = lg::readTxtPicture(reader, store.xres, store.yres, f.app.settings.numcolors);
    if (read.result == lg::TxtResult::Ok) {
        if (read.pagecount < 1 || size < store.pagesize * size_t(read.pagecount)) __builtin_trap();
        lg::placeTxtPages(store, read.dots, read.pagecount);
    } else if (read.dots || read.pagecount != 0 || read.line < 1) {
        __builtin_trap();
    } else if (store.pagecount != 1 || store.pages[0].history.undopos != -1) {
        __builtin_trap();
    }
    lg::releaseTxtRead(read);
    if (store.currentpage != 0 || !lgfuzz::pagesValid(f.app)) __builtin_trap();
    return 0;
}
