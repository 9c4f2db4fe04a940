#include "formats/gif.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lg {

// What readGif keeps between the read and the frames it composes.
struct GifReaderState {
    // Where the bytes come from: a copy held in memory, or the open file, read again for
    // each frame so that memory does not grow with the length of the animation.
    uint8_t* file = nullptr;    // memory: the whole file
    std::FILE* stream = nullptr;  // file: read through a window of its bytes
    uint8_t* window = nullptr;    // WINDOW_BYTES of the file from windowstart, windowsize of them read
    size_t windowstart = 0;
    size_t windowsize = 0;
    size_t filesize = 0;
    size_t pos = 0;           // offset of the next byte to read
    size_t globaltable = 0;   // offset of the global colour table; 0: none (grey ramp)
    uint8_t globalcolors[3 * 256] = {};  // its entries, read once: frames go back to it all the time
    uint8_t* gathered = nullptr;  // one image's sub-block data plus 4 spare bytes
    size_t gatheredcapacity = 0;
    uint8_t* visible = nullptr;   // the on-screen part of one frame, colour indices
    size_t visiblecapacity = 0;
    LzwTables tables;
};

namespace {

constexpr uint32_t TRANSPARENT_MARKER = 0xFF000000u;
constexpr size_t SPARE_BYTES = 4;  // a 32-bit code window at the last data byte stays inside

uint32_t load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The part of a frame that lies on the logical screen: always its top-left corner, since
// frames start at or after the screen's origin.
struct Clip {
    uint32_t width;
    uint32_t height;
};
Clip clipToScreen(const GifFrame& f, uint32_t screenwidth, uint32_t screenheight) {
    Clip c{0, 0};
    if (f.left < screenwidth) c.width = std::min(f.width, screenwidth - f.left);
    if (f.top < screenheight) c.height = std::min(f.height, screenheight - f.top);
    return c;
}

// ---- Reading the bytes: at most filesize of them, from memory or from the file ----

// An open file is read through a window of its bytes at any offset (frames go back to their
// data), so a move within the window costs nothing and the frames that follow one another
// in the file are read with a few large reads.
constexpr size_t WINDOW_BYTES = size_t(64) << 10;

// Reads the window at s.pos; false at the end of the file, also of one cut short since it
// was opened (reading ends there).
bool fillWindow(GifReaderState& s) {
    const size_t want = std::min(WINDOW_BYTES, s.filesize - s.pos);
    ssize_t got;
    do {
        got = want ? pread(fileno(s.stream), s.window, want, off_t(s.pos)) : 0;
    } while (got < 0 && errno == EINTR);
    s.windowstart = s.pos;
    s.windowsize = got > 0 ? size_t(got) : 0;
    if (s.windowsize == 0) {
        s.pos = s.filesize;
        return false;
    }
    return true;
}

// The bytes there are at s.pos without another read: at least one, or 0 at the end.
size_t available(GifReaderState& s) {
    if (s.pos >= s.filesize) return 0;
    if (s.file) return s.filesize - s.pos;
    if (s.pos < s.windowstart || s.pos >= s.windowstart + s.windowsize) {
        if (!fillWindow(s)) return 0;
    }
    return s.windowstart + s.windowsize - s.pos;
}

const uint8_t* at(const GifReaderState& s) { return s.file ? s.file + s.pos : s.window + (s.pos - s.windowstart); }

// The next byte, or -1 at the end.
int nextByte(GifReaderState& s) {
    if (available(s) == 0) return -1;
    const uint8_t c = *at(s);
    ++s.pos;
    return c;
}

// Up to n bytes into dst; how many there were.
size_t readBytes(GifReaderState& s, uint8_t* dst, size_t n) {
    size_t done = 0;
    while (done < n) {
        const size_t here = std::min(available(s), n - done);
        if (here == 0) break;
        std::memcpy(dst + done, at(s), here);
        s.pos += here;
        done += here;
    }
    return done;
}

// Skips up to n bytes; how many there were.
size_t skipBytes(GifReaderState& s, size_t n) {
    n = std::min(n, s.filesize - s.pos);
    s.pos += n;
    return n;
}

void seekTo(GifReaderState& s, size_t pos) { s.pos = std::min(pos, s.filesize); }

bool ensureBuffer(uint8_t*& buffer, size_t& capacity, size_t needed) {
    if (needed <= capacity) return true;
    auto* grown = static_cast<uint8_t*>(std::realloc(buffer, needed));
    if (!grown) return false;
    buffer = grown;
    capacity = needed;
    return true;
}

// A sub-block chain: size byte 1..255 and that many data bytes, repeated, closed by a size
// byte 0. A chain cut by the end of the file ends there, with the data bytes that are there.
enum class Chain { Complete, Cut, NoMemory };

// Reads past the chain that starts at the current position.
Chain skipChain(GifReaderState& s) {
    for (;;) {
        const int n = nextByte(s);
        if (n < 0) return Chain::Cut;
        if (n == 0) return Chain::Complete;
        if (skipBytes(s, size_t(n)) < size_t(n)) return Chain::Cut;
    }
}

// Reads the data bytes of the chain that starts at the current position into the gather
// buffer, followed by 4 zero bytes. The buffer grows with the data actually there.
Chain gatherChain(GifReaderState& s, LzwImage& image) {
    size_t out = 0;
    Chain result = Chain::Cut;
    for (;;) {
        const int n = nextByte(s);
        if (n <= 0) {
            if (n == 0) result = Chain::Complete;
            break;
        }
        if (out + 255 + SPARE_BYTES > s.gatheredcapacity &&
            !ensureBuffer(s.gathered, s.gatheredcapacity, std::max<size_t>(2 * s.gatheredcapacity, 4096)))
            return Chain::NoMemory;
        const size_t got = readBytes(s, s.gathered + out, size_t(n));
        out += got;
        if (got < size_t(n)) break;
    }
    if (!ensureBuffer(s.gathered, s.gatheredcapacity, out + SPARE_BYTES)) return Chain::NoMemory;
    std::memset(s.gathered + out, 0, SPARE_BYTES);
    image.data = s.gathered;
    image.size = out;
    return result;
}

bool appendFrame(GifAnimation& gif, const GifFrame& frame) {
    if (gif.framecount == gif.framecapacity) {
        const uint32_t capacity = gif.framecapacity ? gif.framecapacity * 2 : 16;
        auto* grown = static_cast<GifFrame*>(std::realloc(gif.frames, sizeof(GifFrame) * capacity));
        if (!grown) return false;
        gif.frames = grown;
        gif.framecapacity = capacity;
    }
    gif.frames[gif.framecount++] = frame;
    return true;
}

enum class ScreenCheck { NotGif, Short, Refused, Accepted };

constexpr size_t HEADER_BYTES = 13;  // signature, version and logical screen descriptor

ScreenCheck readScreen(const uint8_t* bytes, size_t size, GifAnimation& gif, const GifScreen* expected) {
    if (size < 2 || bytes[0] != 'G' || bytes[1] != 'I') return ScreenCheck::NotGif;
    if (size < HEADER_BYTES) return ScreenCheck::Short;
    gif.screenwidth = load16(bytes + 6);
    gif.screenheight = load16(bytes + 8);
    if (expected && (gif.screenwidth != expected->width || gif.screenheight != expected->height))
        return ScreenCheck::Refused;
    return ScreenCheck::Accepted;
}

// The file, as far as it is read (multi-byte fields little-endian):
//   0   "GI" and 4 bytes not examined (GIF87a, GIF89a, ...)
//   6   logical screen: width u16, height u16, packed (0x80 global table, bits 0-2 N),
//       background index, aspect
//   13  global colour table, 3 * 2^(N+1) bytes r g b, with flag 0x80
//   then blocks, each led by one byte:
//     0x21 extension: label; 0xF9 Graphic Control Extension: block size (ignored), packed
//          (bit 0 transparent index valid, bits 2-4 disposal), delay u16 in 1/100 s,
//          transparent index, terminator; any other label: sub-blocks, skipped
//     0x2C image: left, top, width, height u16, packed (0x80 local table, 0x40 interlaced,
//          bits 0-2 M); local colour table 3 * 2^(M+1) bytes with 0x80; LZW minimum code
//          size m; sub-blocks of image data
//     0x3B trailer: the end
//     any other byte: skipped
// A block cut short by the end of the file ends the parse; an image whose data are cut
// short is still decoded from the bytes there.
// How a parse ended, and whether it met any image at all.
struct ParseEnd {
    enum { Trailer, EndOfFile, NoMemory } how = EndOfFile;
    bool sawimage = false;
};

ParseEnd parseGif(GifAnimation& gif, GifReaderState& s) {
    ParseEnd end;
    uint8_t header[HEADER_BYTES];
    if (readBytes(s, header, HEADER_BYTES) < HEADER_BYTES) return end;

    const uint32_t screenpacked = header[10];
    const uint32_t globalbits = (screenpacked & 7) + 1;
    if (screenpacked & 0x80) {
        const size_t tablebytes = size_t(3) << globalbits;
        s.globaltable = s.pos;
        if (readBytes(s, s.globalcolors, tablebytes) < tablebytes) return end;
    }

    struct PendingControl {
        bool present = false;
        uint32_t packed = 0;
        uint32_t delay = 0;
        uint32_t transparent = 0;
    } control;

    for (;;) {
        const int introducer = nextByte(s);
        if (introducer < 0) return end;
        if (introducer == 0x3B) {
            end.how = ParseEnd::Trailer;
            return end;
        }
        if (introducer == 0x21) {
            const int label = nextByte(s);
            if (label < 0) return end;
            if (label == 0xF9) {
                uint8_t gce[6];
                if (readBytes(s, gce, sizeof gce) < sizeof gce) return end;
                control.present = true;
                control.packed = gce[1];
                control.delay = load16(gce + 2);
                control.transparent = gce[4];
            } else if (skipChain(s) != Chain::Complete) {
                return end;
            }
            continue;
        }
        if (introducer != 0x2C) continue;  // stray byte

        uint8_t descriptor[9];
        if (readBytes(s, descriptor, sizeof descriptor) < sizeof descriptor) return end;
        GifFrame frame;
        frame.left = load16(descriptor);
        frame.top = load16(descriptor + 2);
        frame.width = load16(descriptor + 4);
        frame.height = load16(descriptor + 6);
        const uint32_t packed = descriptor[8];
        frame.interlaced = (packed & 0x40) != 0;
        if (packed & 0x80) {
            frame.colorbits = (packed & 7) + 1;
            const size_t tablebytes = size_t(3) << frame.colorbits;
            frame.colortable = s.pos;
            if (skipBytes(s, tablebytes) < tablebytes) return end;
        } else {
            frame.colorbits = globalbits;
            frame.colortable = s.globaltable;
        }
        if (control.present) {
            frame.transparentindex = (control.packed & 1) ? int32_t(control.transparent) : -1;
            frame.hasdisposal = ((control.packed >> 2) & 7) != 0;
            frame.delayms = control.delay * 10;
        }
        control = PendingControl{};  // it applies to this image only

        const int m = nextByte(s);
        if (m < 0) return end;
        frame.mincodesize = uint8_t(m);
        frame.imagedata = s.pos;
        LzwImage image{nullptr, 0, frame.mincodesize, frame.width, frame.height, frame.interlaced};
        const Chain chain = gatherChain(s, image);
        end.sawimage = true;
        if (chain == Chain::NoMemory ||
            (decodeLzw(image, nullptr, 0, 0, 0, s.tables) != LzwResult::Rejected && !appendFrame(gif, frame))) {
            end.how = ParseEnd::NoMemory;
            return end;
        }
        if (chain != Chain::Complete) return end;
    }
}

// Takes the file (bytes in memory or the open stream) whose screen was accepted and parses it.
GifResult startRead(GifAnimation& gif, uint8_t* file, std::FILE* stream, size_t size) {
    auto* s = static_cast<GifReaderState*>(std::malloc(sizeof(GifReaderState)));
    if (!s) {
        std::free(file);
        if (stream) std::fclose(stream);
        return GifResult::OutOfMemory;
    }
    new (s) GifReaderState{};
    s->file = file;
    s->stream = stream;
    s->filesize = size;
    gif.reader = s;
    if (stream && !(s->window = static_cast<uint8_t*>(std::malloc(WINDOW_BYTES)))) return GifResult::OutOfMemory;
    const ParseEnd end = parseGif(gif, *s);
    if (gif.framecount > 0) return GifResult::Ok;
    if (end.how == ParseEnd::NoMemory) return GifResult::OutOfMemory;
    if (end.sawimage) return GifResult::NoDecodableImage;
    return end.how == ParseEnd::Trailer ? GifResult::NoImage : GifResult::Truncated;
}

GifResult screenResult(ScreenCheck check) {
    switch (check) {
        case ScreenCheck::NotGif: return GifResult::NotGif;
        case ScreenCheck::Short: return GifResult::Truncated;
        case ScreenCheck::Refused: return GifResult::OtherScreen;
        case ScreenCheck::Accepted: break;
    }
    return GifResult::Ok;
}

// The size of a regular file that can be read again at any offset; false for anything else
// (a pipe, a device), which is then read whole into memory.
bool seekableSize(std::FILE* f, size_t& size) {
    struct stat info;
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
    if (uint64_t(info.st_size) > uint64_t(std::numeric_limits<long>::max())) return false;
    size = size_t(info.st_size);
    return true;
}

}  // namespace

GifResult readGif(const char* path, GifAnimation& gif, const GifScreen* expected) {
    releaseGif(gif);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return GifResult::CannotOpen;
    // The header first, so a file refused by its screen is not read any further.
    uint8_t header[HEADER_BYTES];
    const size_t got = std::fread(header, 1, HEADER_BYTES, f);
    if (const ScreenCheck check = readScreen(header, got, gif, expected); check != ScreenCheck::Accepted) {
        std::fclose(f);
        return screenResult(check);
    }
    size_t size = 0;
    if (seekableSize(f, size) && std::fseek(f, 0, SEEK_SET) == 0) return startRead(gif, nullptr, f, size);

    size_t capacity = 1 << 16;
    auto* file = static_cast<uint8_t*>(std::malloc(capacity));
    if (!file) {
        std::fclose(f);
        return GifResult::OutOfMemory;
    }
    std::memcpy(file, header, HEADER_BYTES);
    size = HEADER_BYTES;
    for (;;) {
        size += std::fread(file + size, 1, capacity - size, f);
        if (size < capacity) break;  // end of file or read error: parse what is there
        auto* grown = static_cast<uint8_t*>(std::realloc(file, capacity * 2));
        if (!grown) {
            // Parsing the part that fitted would pass a cut animation off as the whole file.
            std::free(file);
            std::fclose(f);
            return GifResult::OutOfMemory;
        }
        file = grown;
        capacity *= 2;
    }
    std::fclose(f);
    return startRead(gif, file, nullptr, size);
}

GifResult readGifMemory(const uint8_t* bytes, size_t size, GifAnimation& gif, const GifScreen* expected) {
    releaseGif(gif);
    if (const ScreenCheck check = readScreen(bytes, size, gif, expected); check != ScreenCheck::Accepted)
        return screenResult(check);
    auto* file = static_cast<uint8_t*>(std::malloc(size));
    if (!file) return GifResult::OutOfMemory;
    std::memcpy(file, bytes, size);
    return startRead(gif, file, nullptr, size);
}

const char* gifResultMessage(GifResult result) {
    switch (result) {
        case GifResult::Ok: return "was read";
        case GifResult::CannotOpen: return "cannot be opened";
        case GifResult::NotGif: return "is not a GIF file";
        case GifResult::Truncated: return "ends before its first image is complete";
        case GifResult::OtherScreen: return "has another screen size than the one asked for";
        case GifResult::NoImage: return "holds no image";
        case GifResult::NoDecodableImage: return "holds no image that can be decoded";
        case GifResult::OutOfMemory: return "needs more memory than there is";
    }
    return "";
}

bool composeNextFrame(GifAnimation& gif, uint32_t* canvas) {
    if (!gif.reader || gif.nextframe >= gif.framecount) return false;
    GifReaderState& s = *gif.reader;
    const GifFrame& f = gif.frames[gif.nextframe];
    const Clip clip = clipToScreen(f, gif.screenwidth, gif.screenheight);
    if (clip.width > 0 && clip.height > 0) {
        const size_t area = size_t(clip.width) * clip.height;
        // A whole interlaced frame is decoded in the order its rows arrive, which lets the
        // decoder copy strings, and its rows are then put in place: twice the room.
        const bool reorder = f.interlaced && clip.width == f.width && clip.height == f.height;
        if (!ensureBuffer(s.visible, s.visiblecapacity, reorder ? 2 * area : area)) return false;
        // Every index has an entry: black past the end of a colour table, grey i without one.
        // A local table lies just before the image data: read first, it is in the same window.
        uint32_t colors[256];
        if (f.colortable) {
            // A file cut short since it was parsed leaves the entries it lost black.
            uint8_t local[3 * 256] = {};
            const uint8_t* rgb = s.globalcolors;
            if (f.colortable != s.globaltable) {
                seekTo(s, f.colortable);
                readBytes(s, local, size_t(3) << f.colorbits);
                rgb = local;
            }
            const uint32_t entries = 1u << f.colorbits;
            for (uint32_t i = 0; i < entries; ++i)
                colors[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
            std::fill(colors + entries, colors + 256, 0u);
        } else {
            for (uint32_t i = 0; i < 256; ++i) colors[i] = i * 0x010101u;
        }

        LzwImage image{nullptr, 0, f.mincodesize, f.width, f.height, f.interlaced};
        seekTo(s, f.imagedata);
        if (gatherChain(s, image) == Chain::NoMemory) return false;
        if (reorder) {
            uint8_t* arrived = s.visible + area;
            std::memset(arrived, 0, area);  // pixels the data never reach are index 0
            image.interlaced = false;
            decodeLzw(image, arrived, f.width, f.width, f.height, s.tables);
            for (const RowPass& p : INTERLACED_PASSES)
                for (uint32_t y = p.first; y < f.height; y += p.step, arrived += f.width)
                    std::memcpy(s.visible + size_t(y) * f.width, arrived, f.width);
        } else {
            std::memset(s.visible, 0, area);
            decodeLzw(image, s.visible, clip.width, clip.width, clip.height, s.tables);
        }

        const bool keepsbehind = f.transparentindex >= 0 && f.hasdisposal;
        if (f.transparentindex >= 0 && !f.hasdisposal) colors[f.transparentindex] = TRANSPARENT_MARKER;

        for (uint32_t y = 0; y < clip.height; ++y) {
            const uint8_t* src = s.visible + size_t(y) * clip.width;
            uint32_t* dst = canvas + (size_t(f.top) + y) * gif.screenwidth + f.left;
            if (keepsbehind) {
                const auto transparent = uint8_t(f.transparentindex);
                for (uint32_t x = 0; x < clip.width; ++x)
                    if (src[x] != transparent) dst[x] = colors[src[x]];
            } else {
                for (uint32_t x = 0; x < clip.width; ++x) dst[x] = colors[src[x]];
            }
        }
    }
    ++gif.nextframe;
    return true;
}

void releaseGif(GifAnimation& gif) {
    if (gif.reader) {
        std::free(gif.reader->file);
        if (gif.reader->stream) std::fclose(gif.reader->stream);
        std::free(gif.reader->window);
        std::free(gif.reader->gathered);
        std::free(gif.reader->visible);
        std::free(gif.reader);
    }
    std::free(gif.frames);
    gif = GifAnimation{};
}


}  // namespace lg
