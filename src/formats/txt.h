// Text pictures: colour indices as characters, one or more pages per file.
//
// Layout: each page is yres lines, top row first; a line holds the row's xres dots, one
// character each, and ends with "\n". One empty line stands between two pages, none after
// the last. A dot of level v is the character of code 48 + v: '0'..'9' for 0..9, then
// ':' ';' '<' '=' '>' '?' for 10..15, '@' 'A'..'Z' ... up to '~' for 78. Printable ASCII
// ends there, so a TXT picture holds TXT_LEVELS levels at most.
//
// As read: one character per dot, its code minus 48 as a byte; a value not below numcolors
// is held at numcolors - 1. A line end (or a carriage return) or the end of the file before
// a row is complete ends the row, its missing dots 0. After a complete row the rest of its
// line is skipped: up to and including the line end, at most 63 characters. After yres rows
// one more line (the separator) is skipped the same way; if the end of the file was met by
// then, reading ends, else another page follows.
#pragma once

#include "core/lumagrid.h"
#include "formats/byte_reader.h"
#include "formats/output_file.h"

namespace lg {

constexpr uint32_t TXT_LEVELS = '~' - '0' + 1;  // 79

// Reads pages into the current page and those after it, appending pages with advancePage
// as needed; takes an undo snapshot of each page before it is overwritten. currentpage is
// the same afterwards. An append that fails leaves the next page of the file to overwrite
// the last one.
void readTxtPages(PageStore& store, uint32_t numcolors, ByteReader& reader);

// Writes one page of xres x yres dots, after the empty line that separates it from the page
// before when `separated`.
void writeTxtPage(const uint8_t* dots, int32_t xres, int32_t yres, bool separated, OutputFile& out);

// Writes pages first..last (first <= last) in the layout above. Every dot must be below
// TXT_LEVELS, which holds for every page of a display of at most TXT_LEVELS colours.
void writeTxtPages(const PageStore& store, int32_t first, int32_t last, OutputFile& out);

}  // namespace lg
