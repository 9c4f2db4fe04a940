#include "formats/txt.h"

#include <vector>

#include "pages/page_store.h"
#include "pages/undo.h"

namespace lg {
namespace {

constexpr int TXT_SKIP_LIMIT = 63;

// Up to and including the next line end, at most TXT_SKIP_LIMIT characters.
void skipLine(ByteReader& r) {
    for (int i = 0; i < TXT_SKIP_LIMIT; ++i) {
        const int c = readByte(r);
        if (c < 0 || c == '\n') return;
    }
}

void readPage(PageStore& s, uint32_t numcolors, ByteReader& r) {
    const int32_t xres = s.xres;
    const int32_t yres = s.yres;
    const uint32_t top = numcolors - 1;
    uint8_t* dots = currentDots(s);
    for (int32_t y = 0; y < yres; ++y) {
        uint8_t* row = dots + size_t(y) * size_t(xres);
        int32_t x = 0;
        int c = 0;
        for (; x < xres; ++x) {
            c = readByte(r);
            if (c < 0 || c == '\n' || c == '\r') break;
            const uint8_t v = uint8_t(c - 48);
            row[x] = v <= top ? v : uint8_t(top);
        }
        for (int32_t k = x; k < xres; ++k) row[k] = 0;
        if (x < xres && c == '\n') continue;  // the line end is taken already
        skipLine(r);
    }
}

}  // namespace

void readTxtPages(PageStore& s, uint32_t numcolors, ByteReader& reader) {
    const int32_t start = s.currentpage;
    for (;;) {
        saveUndoSnapshot(s);
        readPage(s, numcolors, reader);
        skipLine(reader);
        if (reader.ateof) break;
        advancePage(s);
    }
    s.currentpage = start;
}

void writeTxtPage(const uint8_t* dots, int32_t xres, int32_t yres, bool separated, OutputFile& out) {
    if (separated) writeOutput(out, "\n", 1);
    char line[4096];
    for (int32_t y = 0; y < yres; ++y) {
        // A row in pieces of the line buffer, its line end after the last.
        for (int32_t x = 0; x < xres;) {
            size_t n = 0;
            for (; x < xres && n < sizeof line; ++x) line[n++] = char('0' + *dots++);
            writeOutput(out, line, n);
        }
        writeOutput(out, "\n", 1);
    }
}

void writeTxtPages(const PageStore& s, int32_t first, int32_t last, OutputFile& out) {
    for (int32_t page = first; page <= last; ++page) writeTxtPage(s.pages[page].dots, s.xres, s.yres, page > first, out);
}

}  // namespace lg
