// Any bytes as a PNG file whose chunks are walked to tell an animation (APNG) from a still
// picture, as the converter and --open do before they choose a load command. A verdict of
// "animation" needs the signature and an acTL chunk head among the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lg::ByteReader reader = lg::memoryByteReader(data, size);
    if (!lg::pngHoldsAnimation(reader)) return 0;
    if (size < 16 || std::memcmp(data + 1, "PNG", 3) != 0) __builtin_trap();
    bool found = false;
    for (size_t i = 12; i + 4 <= size && !found; ++i) found = std::memcmp(data + i, "acTL", 4) == 0;
    if (!found) __builtin_trap();
    return 0;
}
