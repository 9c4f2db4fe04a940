/*
 * Reads bytes either from a file through a heap buffer or straight from memory. The next/end pair
 * marks the unread bytes. When they meet, refillByteReader loads the next chunk or marks the end
 * for good. readExactly and skipExactly loop over as many refills as they need.
 */
#include "formats/byte_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lg {

bool openByteReader(ByteReader& reader, const char* path) {
    reader = ByteReader{};
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    auto* buffer = static_cast<uint8_t*>(std::malloc(READER_BUFFER));
    if (!buffer) {
        std::fclose(file);
        return false;
    }
    reader.file = file;
    reader.buffer = buffer;
    // next equal to end makes the first read refill.
    reader.next = reader.end = buffer;
    return true;
}

// A memory reader has no file, so at its end refill only sets ateof.
ByteReader memoryByteReader(const uint8_t* data, size_t size) {
    ByteReader reader;
    reader.next = data;
    reader.end = data + size;
    return reader;
}

void closeByteReader(ByteReader& reader) {
    if (reader.file) std::fclose(reader.file);
    std::free(reader.buffer);
    reader = ByteReader{};
}

bool refillByteReader(ByteReader& reader) {
    // Once ateof is set, it stays set. A short read of zero, whether at the end or from an error,
    // also sets it.
    if (reader.file && !reader.ateof) {
        const size_t got = std::fread(reader.buffer, 1, READER_BUFFER, reader.file);
        if (got > 0) {
            reader.next = reader.buffer;
            reader.end = reader.buffer + got;
            return true;
        }
    }
    reader.ateof = true;
    return false;
}

bool readExactly(ByteReader& reader, uint8_t* dst, size_t n) {
    while (n > 0) {
        // On a false return, the bytes copied so far are already consumed and left in dst.
        if (reader.next == reader.end && !refillByteReader(reader)) return false;
        const size_t run = std::min(n, size_t(reader.end - reader.next));
        std::memcpy(dst, reader.next, run);
        reader.next += run;
        dst += run;
        n -= run;
    }
    return true;
}

bool skipExactly(ByteReader& reader, uint64_t n) {
    while (n > 0) {
        if (reader.next == reader.end && !refillByteReader(reader)) return false;
        // The count is 64-bit, so a skip can pass over any number of buffers without copying.
        const size_t run = size_t(std::min<uint64_t>(n, uint64_t(reader.end - reader.next)));
        reader.next += run;
        n -= run;
    }
    return true;
}

}  // namespace lg
