// GIF's variable-width LZW: the image data of one GIF image decoded into colour indices.
// Kept apart from the GIF reader as other GIF decoders keep it; it knows nothing of files.
//
// Codes are read least significant bit first; clear code 2^m, end code 2^m + 1, first free
// code 2^m + 2; the code width starts at m + 1 and grows to at most 12 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

// Rows of an image in the order its data deliver them: the four GIF interlace passes.
struct RowPass {
    uint32_t first;
    uint32_t step;
};
constexpr RowPass INTERLACED_PASSES[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Codes are at most 12 bits, so only the first 4,096 table entries can ever be referenced;
// entries beyond are counted (the table fails at 65,536) but never stored.
constexpr uint32_t LZW_CODES = 4096;
constexpr uint32_t LZW_TABLE_LIMIT = 65536;

// Fixed scratch of decodeLzw, allocated once per read; nothing is allocated per code.
struct LzwTables {
    uint16_t length[LZW_CODES];  // length of each string
    uint32_t start[LZW_CODES];   // where the string can be copied from, when rows are whole
    uint16_t prefix[LZW_CODES];  // otherwise: the string without its last character
    uint8_t suffix[LZW_CODES];   // its last character
    uint8_t first[LZW_CODES];    // its first character
    uint8_t stack[LZW_CODES];    // one string, laid out before it is copied
};

struct LzwImage {
    const uint8_t* data = nullptr;  // the sub-blocks' bytes, then 4 readable spare bytes
    size_t size = 0;                // bytes of data, spares not counted
    uint32_t mincodesize = 0;       // m: clear code 2^m, first code width m + 1
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;  // rows arrive in the four GIF passes
};

enum class LzwResult {
    Complete,   // every pixel decoded (or every pixel that is kept)
    EndedEarly, // end code before the last pixel: the rest stays as it was
    DataEnded,  // data ran out before the last pixel: the rest stays as it was
    Rejected,   // no image: size 0, m above 11, a code past the table with no previous
                // code, or a table reaching 65,536 entries
};

// Decodes image.data into indices: pixel (x, y) of the image goes to indices[y * stride + x]
// for x < keepwidth and y < keepheight (keepwidth <= width, keepheight <= height); other
// pixels are decoded but not stored, and decoding stops once every kept row is complete.
// Pixels the data never reach are left untouched. With indices null the image is only
// validated, in time proportional to the number of codes.
LzwResult decodeLzw(const LzwImage& image, uint8_t* indices, size_t stride, uint32_t keepwidth,
                    uint32_t keepheight, LzwTables& tables);

}  // namespace lg
