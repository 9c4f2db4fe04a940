// A small PNG writer: 8-bit RGB, no interlace, rows deflated as they come.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/byte_reader.h"

namespace lg {

using ByteSink = void (*)(void* user, const void* bytes, size_t size);

// Encodes width x height pixels given as 0x00RRGGBB words, rows top first, stride words
// apart, and hands the file's bytes to sink in order. False (after some bytes perhaps)
// when the compressor fails or a side is not between 1 and 2^31 - 1.
bool encodePng(const uint32_t* pixels, int32_t width, int32_t height, size_t stride, ByteSink sink, void* user);

// True when the PNG read from reader holds an animation: an acTL chunk comes before the
// first IDAT. False for anything else, a file that is no PNG included.
bool pngHoldsAnimation(ByteReader& reader);

}  // namespace lg
