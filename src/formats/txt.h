// Text pictures: colour indices as characters, one or more pages per file.
//
// Layout: each page is yres lines, top row first; a line holds the row's xres dots, one
// character each, and ends with "\n". One empty line stands between two pages, none after
// the last. A dot of level v is the character of code 48 + v: '0'..'9' for 0..9, then
// ':' ';' '<' '=' '>' '?' for 10..15, '@' 'A'..'Z' ... up to '~' for 78. Printable ASCII
// ends there, so a TXT picture holds TXT_LEVELS levels at most.
//
// As read: a line ends with "\n" or "\r\n" (the last line of the file may lack it). A row
// line starts with xres characters, each the level (code - 48) of one dot, which must be
// below numcolors (and TXT_LEVELS); up to TXT_ROW_SLACK further characters before the line end are passed
// over (rows once written with a number per dot). After yres rows comes one empty line and
// the next page, or the end of the file; empty lines at the end of the file are no page.
// Anything else is refused at its line: an empty file, a row with fewer dots, a character
// that is no level, a longer row, a page that is cut short or not followed by an empty line.
#pragma once

#include <string>

#include "core/lumagrid.h"
#include "formats/byte_reader.h"
#include "formats/output_file.h"

namespace lg {

constexpr uint32_t TXT_LEVELS = '~' - '0' + 1;  // 79
constexpr int32_t TXT_ROW_SLACK = 62;

enum class TxtResult { Ok, Empty, ShortRow, NotLevel, LongRow, CutShort, NoSeparator, OutOfMemory };

// What a read found: the pages, or the first problem and where it is.
struct TxtRead {
    TxtResult result = TxtResult::Ok;
    int64_t line = 0;      // of the problem, counted from 1
    int32_t column = 0;    // NotLevel: the character's column, counted from 1
    int32_t found = 0;     // ShortRow: the dots the row holds; NotLevel: the byte
    uint8_t* dots = nullptr;  // pagecount pages of xres * yres levels, one after another
    int32_t pagecount = 0;
};

// Reads a whole TXT picture of an xres x yres display of numcolors levels. Memory grows
// with the pages read, never ahead of the bytes that hold them.
TxtRead readTxtPicture(ByteReader& reader, int32_t xres, int32_t yres, uint32_t numcolors);
void releaseTxtRead(TxtRead& read);

// What is wrong, in words that follow "is not a TXT picture of this display: ", e.g. "line 3
// holds 5 of the 8 dots of a row".
std::string txtReadMessage(const TxtRead& read, int32_t xres, int32_t yres, uint32_t numcolors);

// The rows of one page (xres * yres dots) in the layout above, through `line`, a buffer of
// xres + 1 characters. Every dot must be below TXT_LEVELS, which holds for every page of a
// display of at most TXT_LEVELS colours.
void writeTxtPage(const uint8_t* dots, int32_t xres, int32_t yres, char* line, OutputFile& out);

}  // namespace lg
