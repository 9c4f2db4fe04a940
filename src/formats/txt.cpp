/*
 * Parses multi-page text pictures into one growing block of level bytes, and writes single pages
 * back. readTxtPicture clamps the level count and runs readPages. readPages uses skipEmptyLines to
 * enforce the separator rule, growForPage to make room, and readRow to fill each row. Every
 * refusal goes through fail, which records the result and position in the TxtRead and returns
 * false so callers can return it directly. On a refusal the block is freed, but the position is
 * kept for txtReadMessage.
 */
#include "formats/txt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lg {
namespace {

// The reading of one file: where it is, and the pages so far.
struct TxtParse {
    ByteReader& r;
    int32_t xres;
    int32_t yres;
    uint32_t numcolors;  // levels a character may name: at most TXT_LEVELS
    int64_t line = 1;
    size_t capacity = 0;  // pages the block holds
    TxtRead read;
};

bool fail(TxtParse& p, TxtResult result, int64_t line, int32_t column = 0, int32_t found = 0) {
    p.read.result = result;
    p.read.line = line;
    p.read.column = column;
    p.read.found = found;
    return false;
}

// Room for one more page; doubling keeps the copies few.
bool growForPage(TxtParse& p) {
    const size_t pagesize = size_t(p.xres) * size_t(p.yres);
    if (size_t(p.read.pagecount) < p.capacity) return true;
    const size_t capacity = p.capacity ? 2 * p.capacity : 1;
    // Capacity runs 1, 2, 4, 8 pages. When realloc fails the old block stays in read.dots, where
    // releaseTxtRead frees it.
    void* grown = std::realloc(p.read.dots, capacity * pagesize);
    if (!grown || p.read.pagecount == INT32_MAX) return fail(p, TxtResult::OutOfMemory, p.line);
    p.read.dots = static_cast<uint8_t*>(grown);
    p.capacity = capacity;
    return true;
}

// After a '\r' has been taken: true when it ends the line ("\r\n", or "\r" at the end of the
// file), the '\n' taken too.
bool carriageReturnEndsLine(ByteReader& r) {
    const int next = peekByte(r);
    if (next == '\n') readByte(r);
    // A '\r' followed by any other byte ends nothing and leaves that byte unread.
    return next == '\n' || next < 0;
}

// One row line into `row`, its line end taken.
bool readRow(TxtParse& p, uint8_t* row) {
    int32_t x = 0, extra = 0;
    for (;;) {
        const int c = readByte(p.r);
        if (c < 0 || c == '\n') break;
        if (c == '\r' && carriageReturnEndsLine(p.r)) break;
        if (x < p.xres) {
            const uint32_t level = uint32_t(c - '0');
            // With 4 colours, '5' as the second dot is refused as NotLevel at column 2, with found
            // '5'. A lone '\r' within the row's dots is refused the same way.
            if (c < '0' || level >= p.numcolors) return fail(p, TxtResult::NotLevel, p.line, x + 1, c);
            row[x++] = uint8_t(level);
        } else if (++extra > TXT_ROW_SLACK) {
            return fail(p, TxtResult::LongRow, p.line);
        }
    }
    if (x < p.xres) return fail(p, TxtResult::ShortRow, p.line, 0, x);
    p.line += 1;
    return true;
}

// Empty lines before a page: counts them, and the line of the first. False when a line
// starts with a '\r' that ends nothing (no level).
bool skipEmptyLines(TxtParse& p, int64_t& count, int64_t& first) {
    count = 0;
    for (;;) {
        const int c = peekByte(p.r);
        if (c != '\n' && c != '\r') return true;
        readByte(p.r);
        if (c == '\r' && !carriageReturnEndsLine(p.r)) return fail(p, TxtResult::NotLevel, p.line, 1, '\r');
        if (count++ == 0) first = p.line;
        p.line += 1;
    }
}

bool readPages(TxtParse& p) {
    const size_t pagesize = size_t(p.xres) * size_t(p.yres);
    for (;;) {
        int64_t empty = 0, firstEmpty = 0;
        if (!skipEmptyLines(p, empty, firstEmpty)) return false;
        if (peekByte(p.r) < 0) return p.read.pagecount > 0 || fail(p, TxtResult::Empty, 1);
        // Exactly one empty line between pages, none before the first.
        if (p.read.pagecount == 0 && empty > 0) return fail(p, TxtResult::ShortRow, firstEmpty);
        if (p.read.pagecount > 0 && empty == 0) return fail(p, TxtResult::NoSeparator, p.line);
        if (empty > 1) return fail(p, TxtResult::ShortRow, firstEmpty + 1);
        if (!growForPage(p)) return false;
        uint8_t* page = p.read.dots + size_t(p.read.pagecount) * pagesize;
        for (int32_t y = 0; y < p.yres; ++y) {
            // The end of input is allowed only before a page's first row; after that row, a
            // missing row is CutShort rather than ShortRow.
            if (y > 0 && peekByte(p.r) < 0) return fail(p, TxtResult::CutShort, p.line);
            if (!readRow(p, page + size_t(y) * size_t(p.xres))) return false;
        }
        p.read.pagecount += 1;
    }
}

std::string levelCharacter(uint32_t level) { return std::string(1, char('0' + level)); }

}  // namespace

TxtRead readTxtPicture(ByteReader& reader, int32_t xres, int32_t yres, uint32_t numcolors) {
    // Levels from TXT_LEVELS up have no character, so the display's count is clamped.
    TxtParse p{reader, xres, yres, numcolors < TXT_LEVELS ? numcolors : TXT_LEVELS, 1, 0, {}};
    // releaseTxtRead empties dots and pagecount but keeps result, line, column and found.
    if (!readPages(p)) releaseTxtRead(p.read);
    return p.read;
}

void releaseTxtRead(TxtRead& read) {
    std::free(read.dots);
    read.dots = nullptr;
    read.pagecount = 0;
}

std::string txtReadMessage(const TxtRead& read, int32_t xres, int32_t yres, uint32_t numcolors) {
    const std::string line = "line " + std::to_string(read.line);
    const std::string dots = std::to_string(xres) + (xres == 1 ? " dot" : " dots");
    const std::string rows = std::to_string(yres) + (yres == 1 ? " row" : " rows");
    switch (read.result) {
        case TxtResult::Ok: return "";
        case TxtResult::Empty: return "it holds no page";
        case TxtResult::ShortRow:
            return line + " holds " + std::to_string(read.found) + " of the " + dots + " of a row";
        case TxtResult::NotLevel: {
            const int c = read.found;
            char shown[16];
            // Printable bytes other than a space are quoted; the rest are shown in hex, a tab as
            // "byte 0x09".
            if (c > ' ' && c < 127) std::snprintf(shown, sizeof shown, "'%c'", c);
            else std::snprintf(shown, sizeof shown, "byte 0x%02X", unsigned(c) & 0xFF);
            return line + ", column " + std::to_string(read.column) + " holds " + shown +
                   ", which is no level of this display (" + levelCharacter(0) + " to " +
                   levelCharacter((numcolors < TXT_LEVELS ? numcolors : TXT_LEVELS) - 1) + ")";
        }
        case TxtResult::LongRow:
            return line + " is longer than a row of " + dots + " (and " + std::to_string(TXT_ROW_SLACK) +
                   " characters more)";
        case TxtResult::CutShort: return "it ends at " + line + ", within a page of " + rows;
        case TxtResult::NoSeparator: return line + " is not the empty line that ends a page of " + rows;
        case TxtResult::OutOfMemory: return "needs more memory than there is";
    }
    return "";
}

void writeTxtPage(const uint8_t* dots, int32_t xres, int32_t yres, char* line, OutputFile& out) {
    const size_t width = size_t(xres);
    // The '\n' is set once. Each row overwrites only the first xres characters and is written with
    // it as xres + 1 bytes.
    line[width] = '\n';
    for (int32_t y = 0; y < yres; ++y, dots += width) {
        for (size_t x = 0; x < width; ++x) line[x] = char('0' + dots[x]);
        writeOutput(out, line, width + 1);
    }
}

}  // namespace lg
