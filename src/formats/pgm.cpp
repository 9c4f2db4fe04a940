/*
 * Reads plain P2 graymaps through a ByteReader, and builds the header and linear grey levels this
 * program writes. readPgmHeader takes the magic and three numbers, leaving the reader at the
 * blanks before the first sample. readPgmSamples then pulls numbers with the same reader, which
 * skips blanks and comments.
 */
#include "formats/pgm.h"

#include <cstdio>

namespace lg {
namespace {

constexpr int64_t PGM_MAX_MAXIMUM = 65535;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips whitespace and comments; gives the first byte after them without taking it.
int skipBlanks(ByteReader& r) {
    for (;;) {
        const int c = peekByte(r);
        if (c == '#') {
            int d;
            do d = readByte(r);
            while (d >= 0 && d != '\n' && d != '\r');
        } else if (c >= 0 && isSpace(c)) {
            readByte(r);
        } else {
            return c;
        }
    }
}

// A decimal number with an optional sign, saturated to the 32-bit range; false when the
// next non-blank bytes are not one.
bool readNumber(ByteReader& r, int64_t& value, bool signedValue) {
    int c = skipBlanks(r);
    bool negative = false;
    if (signedValue && (c == '-' || c == '+')) {
        negative = c == '-';
        readByte(r);
        c = peekByte(r);
    }
    if (c < '0' || c > '9') return false;
    int64_t v = 0;
    while (c >= '0' && c <= '9') {
        // Digits stop adding once v passes INT32_MAX, so v stays far inside int64_t; "99999999999"
        // ends as INT32_MAX after the clamp below.
        if (v <= INT32_MAX) v = v * 10 + (c - '0');
        readByte(r);
        c = peekByte(r);
    }
    if (negative) v = -v;
    value = v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v);
    return true;
}

}  // namespace

bool readPgmHeader(ByteReader& r, PgmHeader& header) {
    if (readByte(r) != 'P' || readByte(r) != '2') return false;
    const int after = peekByte(r);
    // The magic must be followed by a blank or a comment, so "P25" is refused rather than read as
    // a width of 5.
    if (after < 0 || !(isSpace(after) || after == '#')) return false;
    int64_t width, height, maximum;
    if (!readNumber(r, width, false) || !readNumber(r, height, false) || !readNumber(r, maximum, false)) return false;
    if (width < 1 || height < 1 || maximum < 1 || maximum > PGM_MAX_MAXIMUM) return false;
    const int end = peekByte(r);
    // A maximum glued to other text, as in "255x", is refused; the end of input right after it is
    // accepted.
    if (end >= 0 && !isSpace(end) && end != '#') return false;
    header.width = int32_t(width);
    header.height = int32_t(height);
    header.maximum = int32_t(maximum);
    return true;
}

void readPgmSamples(ByteReader& r, int32_t* values, size_t count) {
    size_t i = 0;
    for (int64_t v; i < count && readNumber(r, v, true); ++i) values[i] = int32_t(v);
    for (; i < count; ++i) values[i] = 0;
}

std::string pgmHeader(int32_t xres, int32_t yres) {
    char text[64];
    std::snprintf(text, sizeof text, "P2\n# CREATOR: Lumagrid\n%d %d\n255\n", xres, yres);
    return text;
}

uint32_t pgmLinearValue(uint32_t numcolors, uint32_t index) {
    // With 4 colours, index 1 gives 255 / 3 = 85 and index 3 gives 255.
    return numcolors < 2 ? 0 : index * 255 / (numcolors - 1);
}

}  // namespace lg
