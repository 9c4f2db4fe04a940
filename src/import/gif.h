// The GIF reader: GIF87a/GIF89a files with LZW-compressed images, read without any GIF
// library. readGif parses a file into a GifAnimation, composeNextFrame paints its frames one
// after another onto one canvas, releaseGif frees it.
//
// Memory stays bounded whatever the file claims: the animation holds the file's bytes and,
// per frame, where its colour table and image data lie in them, not its decoded dots.
// readGif runs through each image's codes once to learn whether it is kept (without laying
// out a single pixel), and composeNextFrame decodes the frame into one buffer the size of
// the part of the frame that lies on the screen. Time follows the bytes of the file and that
// visible part, not a frame's claimed size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

struct GifFrame {
    uint32_t width = 0;   // from the image descriptor
    uint32_t height = 0;
    uint32_t colorbits = 0;         // 1..8: the palette has 2^colorbits entries
    int32_t transparentindex = -1;  // -1: none
    uint32_t left = 0;              // position on the logical screen
    uint32_t top = 0;
    uint32_t delayms = 0;       // Graphic Control Extension delay * 10; 0 without one
    bool hasdisposal = false;   // its disposal method is not 0
    bool interlaced = false;
    uint8_t mincodesize = 0;    // LZW minimum code size m
    size_t colortable = 0;      // file offset of its colour table (local or global); 0: none
    size_t imagedata = 0;       // file offset of the first sub-block size byte
};

struct GifReaderState;  // the file bytes and scratch composeNextFrame decodes with

struct GifAnimation {
    uint32_t screenwidth = 0;  // logical screen; 0 x 0 until a screen descriptor was read
    uint32_t screenheight = 0;
    GifFrame* frames = nullptr;  // in file order
    uint32_t framecount = 0;
    uint32_t nextframe = 0;  // the frame composeNextFrame draws next
    uint32_t framecapacity = 0;
    GifReaderState* reader = nullptr;
};

// A logical screen size a caller insists on.
struct GifScreen {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Reads a GIF file into gif (released first) and returns framecount. Parses to the trailer or
// to the end of the file; images the decoder rejects are dropped. A file that cannot be
// opened, is shorter than its screen descriptor, or does not begin with "GI" gives no frames
// and a 0 x 0 screen. When `expected` is given and the logical screen differs from it,
// reading stops right after the screen descriptor: the screen size is set, no image is
// decoded and no frame kept, so a caller can refuse the file by its screen size.
uint32_t readGif(const char* path, GifAnimation& gif, const GifScreen* expected = nullptr);
// The same for a file already in memory; the bytes are copied, the caller keeps its buffer.
uint32_t readGifMemory(const uint8_t* bytes, size_t size, GifAnimation& gif,
                       const GifScreen* expected = nullptr);

// Draws frame nextframe onto canvas (screenwidth x screenheight values, row-major) over what
// earlier frames left there and advances nextframe. Writes 0x00RRGGBB colours; a dot of the
// transparent index becomes 0xFF000000, or keeps the canvas value when the frame has a
// disposal method. No disposal is ever carried out. Dots outside the logical screen are
// clipped; an index with no entry in its colour table is black; without any colour table
// index i is grey i. False (nothing drawn, nextframe unchanged) when every frame has been
// drawn or the decode buffer cannot be had.
bool composeNextFrame(GifAnimation& gif, uint32_t* canvas);

// Frees the frames and everything the reader holds; gif is empty afterwards.
void releaseGif(GifAnimation& gif);

// ---- LZW decoding of one image -------------------------------------------------------------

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
