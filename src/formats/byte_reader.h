// Sequential reading of a file or of bytes in memory, one byte at a time, through a fixed
// buffer: the readers of every format stream their input and never size memory by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace lg {

struct ByteReader {
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    FILE* file = nullptr;       // null when reading memory
    uint8_t* buffer = nullptr;  // READER_BUFFER bytes while reading a file
    bool ateof = false;         // a read has met the end, as a stream's end-of-file flag
};

constexpr size_t READER_BUFFER = 1 << 16;

// Opens path for binary reading; false (nothing held) when it cannot be opened.
bool openByteReader(ByteReader& reader, const char* path);
// Reads size bytes at data, which must outlive the reader.
ByteReader memoryByteReader(const uint8_t* data, size_t size);
void closeByteReader(ByteReader& reader);

// Refills from the file; false at the end (or on a read error), which sets ateof.
bool refillByteReader(ByteReader& reader);

// Reads n bytes into dst; false when the input ends first (the bytes that were there are
// taken), so a reader checks a fixed-size field against the bytes there in one call.
bool readExactly(ByteReader& reader, uint8_t* dst, size_t n);
// Passes over n bytes; false when the input ends first.
bool skipExactly(ByteReader& reader, uint64_t n);

// The next byte, or -1 at the end.
inline int readByte(ByteReader& r) {
    if (r.next == r.end && !refillByteReader(r)) return -1;
    return *r.next++;
}

// The next byte without taking it, or -1 at the end (which does not set ateof).
inline int peekByte(ByteReader& r) {
    if (r.next == r.end) {
        const bool was = r.ateof;
        if (!refillByteReader(r)) {
            r.ateof = was;
            return -1;
        }
    }
    return *r.next;
}

}  // namespace lg
