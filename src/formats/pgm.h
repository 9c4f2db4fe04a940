// Plain (ASCII, "P2") portable graymaps, one page per file.
//
// Layout: "P2", whitespace, width, height and maximum grey value as decimal numbers
// separated by whitespace, then width * height samples as whitespace-separated decimal
// numbers, row-major from the top-left. A '#' starts a comment that runs to the end of its
// line. This program writes the header
// "P2\n# CREATOR: Lumagrid\n<xres> <yres>\n255\n" and one sample per line.
#pragma once

#include <cstdint>
#include <string>

#include "formats/byte_reader.h"

namespace lg {

struct PgmHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t maximum = 0;
};

// Reads up to the first sample: false when the input is not a plain PGM (wrong magic, a
// missing or malformed field, a width, height or maximum of 0, a maximum above 65535).
bool readPgmHeader(ByteReader& reader, PgmHeader& header);

// Reads count samples into values as they stand in the file (not scaled by the maximum, not
// bounded; beyond the 32-bit range they saturate). Once a sample is missing or not a number,
// it and all after it are 0.
void readPgmSamples(ByteReader& reader, int32_t* values, size_t count);

// The header this program writes.
std::string pgmHeader(int32_t xres, int32_t yres);

// Grey value of a colour index on the linear scale: index * 255 / (numcolors - 1), so the
// levels spread evenly from 0 to 255; 0 when there is one colour.
uint32_t pgmLinearValue(uint32_t numcolors, uint32_t index);

}  // namespace lg
