// The GIF reader: GIF87a/GIF89a files with LZW-compressed images, read without any GIF
// library. readGif parses a file into a GifAnimation, composeNextFrame paints its frames one
// after another onto one canvas, releaseGif frees it.
//
// Memory stays bounded whatever the file claims: the animation holds, per frame, where its
// colour table and image data lie in the file, not its decoded dots. readGif keeps the file
// open and reads a frame's bytes again when it is composed, so an animation's memory does
// not grow with its file (readGifMemory holds a copy of the bytes instead). readGif runs
// through each image's codes once to learn whether it is kept (without laying out a single
// pixel), and composeNextFrame decodes the frame into one buffer the size of the part of the
// frame that lies on the screen. Time follows the bytes of the file and that visible part,
// not a frame's claimed size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/lzw.h"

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

// What readGif made of a file. Ok means at least one frame was kept.
enum class GifResult {
    Ok,
    CannotOpen,        // the file cannot be opened
    NotGif,            // it does not begin with "GI"
    Truncated,         // it ends inside its screen descriptor, or before any image is whole
    OtherScreen,       // its logical screen is not the one the caller insists on
    NoImage,           // it holds no image at all
    NoDecodableImage,  // every image it holds is rejected by the decoder
    OutOfMemory,
};
// What a result says of the file, to follow its name: "is not a GIF file".
const char* gifResultMessage(GifResult result);

// Reads a GIF file into gif (released first). A regular file stays open until releaseGif;
// anything else (a pipe) is read whole into memory. Parses to the trailer or to the end of
// the file; images the decoder rejects are dropped, and an image cut short by the end of the
// file is kept with the pixels its data reach. The screen size is set whenever the screen
// descriptor could be read. When `expected` is given and the logical screen differs from it,
// reading stops right after the screen descriptor with OtherScreen: no image is decoded, so
// a caller can refuse the file by its screen size.
GifResult readGif(const char* path, GifAnimation& gif, const GifScreen* expected = nullptr);
// The same for a file already in memory; the bytes are copied, the caller keeps its buffer.
GifResult readGifMemory(const uint8_t* bytes, size_t size, GifAnimation& gif, const GifScreen* expected = nullptr);

// Draws frame nextframe onto canvas (screenwidth x screenheight values, row-major) over what
// earlier frames left there and advances nextframe. Writes 0x00RRGGBB colours; a dot of the
// transparent index becomes 0xFF000000, or keeps the canvas value when the frame has a
// disposal method. No disposal is ever carried out. Dots outside the logical screen are
// clipped; an index with no entry in its colour table is black; without any colour table
// index i is grey i. False (nothing drawn, nextframe unchanged) when every frame has been
// drawn or the decode buffer cannot be had.
bool composeNextFrame(GifAnimation& gif, uint32_t* canvas);

// How long a frame stays on screen, in milliseconds: its delay, except that delays of 0 and 1
// hundredth of a second count as 100 ms, as players show them.
constexpr uint32_t gifFrameMs(const GifFrame& frame) { return frame.delayms <= 10 ? 100 : frame.delayms; }

// Frees the frames and everything the reader holds; gif is empty afterwards.
void releaseGif(GifAnimation& gif);

}  // namespace lg
