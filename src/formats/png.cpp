/*
 * Writes 8-bit RGB PNG files through a caller's byte sink, and tells whether a PNG stream is an
 * animation. encodePng sends the signature and IHDR, then deflates rows one at a time into a 64
 * KiB buffer. Each time that buffer fills it leaves as an IDAT chunk; at the end the stream is
 * flushed and IEND closes the file. chunk frames every piece with its length and CRC.
 */
#include "formats/png.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace lg {
namespace {

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t IDAT_SIZE = 1 << 16;

// Big-endian, as PNG stores integers: 300 becomes 00 00 01 2C.
void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Chunk: length (4, big-endian), type (4), data, CRC-32 of type and data (4).
void chunk(ByteSink sink, void* user, const char type[4], const uint8_t* data, size_t size) {
    uint8_t head[8];
    put32(head, uint32_t(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // The CRC covers the type and the data but not the length, so an empty chunk such as IEND
    // carries the CRC of its type alone.
    if (size) crc = crc32(crc, data, uInt(size));
    uint8_t tail[4];
    put32(tail, uint32_t(crc));
    sink(user, head, sizeof head);
    if (size) sink(user, data, size);
    sink(user, tail, sizeof tail);
}

}  // namespace

bool encodePng(const uint32_t* pixels, int32_t width, int32_t height, size_t stride, ByteSink sink, void* user) {
    if (width < 1 || height < 1) return false;
    sink(user, SIGNATURE, sizeof SIGNATURE);
    // IHDR: width, height, bit depth 8, colour type 2 (RGB), compression, filter, interlace 0.
    uint8_t ihdr[13];
    put32(ihdr, uint32_t(width));
    put32(ihdr + 4, uint32_t(height));
    ihdr[8] = 8;
    ihdr[9] = 2;
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    chunk(sink, user, "IHDR", ihdr, sizeof ihdr);

    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    // One filter byte plus three bytes a pixel: a 128-wide row takes 385 bytes.
    std::vector<uint8_t> row(1 + size_t(width) * 3);
    std::vector<uint8_t> out(IDAT_SIZE);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    bool ok = true;
    // Each row: filter type 0, then red, green and blue of every pixel.
    for (int32_t y = 0; y <= height && ok; ++y) {
        const bool last = y == height;
        if (!last) {
            const uint32_t* line = pixels + size_t(y) * stride;
            uint8_t* p = row.data();
            *p++ = 0;
            for (int32_t x = 0; x < width; ++x) {
                *p++ = uint8_t(line[x] >> 16);
                *p++ = uint8_t(line[x] >> 8);
                *p++ = uint8_t(line[x]);
            }
            z.next_in = row.data();
            z.avail_in = uInt(row.size());
        }
        for (;;) {
            const int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            // The buffer goes out as one IDAT when it is full, and a last time, partly filled,
            // once the stream has ended; the image data may span any number of IDAT chunks.
            if (z.avail_out == 0 || (last && status == Z_STREAM_END)) {
                const size_t used = out.size() - z.avail_out;
                if (used) chunk(sink, user, "IDAT", out.data(), used);
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
            }
            // A row's turn ends once deflate has taken all its bytes; the final turn ends only at
            // Z_STREAM_END.
            if (last ? status == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
        }
    }
    deflateEnd(&z);
    if (!ok) return false;
    chunk(sink, user, "IEND", nullptr, 0);
    return true;
}

// The signature, then chunks: length (4, big-endian), type (4), data, CRC (4). An APNG
// announces itself with acTL anywhere before the image data.
bool pngHoldsAnimation(ByteReader& reader) {
    uint8_t signature[sizeof SIGNATURE];
    if (!readExactly(reader, signature, sizeof signature) || std::memcmp(signature, SIGNATURE, sizeof SIGNATURE) != 0)
        return false;
    for (;;) {
        uint8_t head[8];
        if (!readExactly(reader, head, sizeof head)) return false;
        const uint32_t length = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
        if (std::memcmp(head + 4, "acTL", 4) == 0) return true;
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) return false;
        // The length is widened to 64 bits so that adding the 4 CRC bytes cannot wrap near 2^32.
        if (!skipExactly(reader, uint64_t(length) + 4)) return false;  // the data and the CRC
    }
}

}  // namespace lg
