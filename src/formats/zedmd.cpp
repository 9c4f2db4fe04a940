/*
 * Builds and reads the byte sequences of the ZeDMD serial protocol. parseZedmdReply checks a
 * handshake reply, zedmdCommand frames a single command, and findZedmdAck scans the device's
 * answers. An encoder is created with the panel size from the reply, before any frame.
 * encodeZedmdFrame converts each frame to RGB565 and compares it zone by zone with shown. It packs
 * the changed zones into groups, which appendGroup turns into zones commands, then ends with a
 * render command.
 */
#include "formats/zedmd.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace lg {

const uint8_t ZEDMD_FRAME_MARK[ZEDMD_MARK] = {'F', 'R', 'A', 'M', 'E'};
const uint8_t ZEDMD_COMMAND_MARK[ZEDMD_MARK] = {'Z', 'e', 'D', 'M', 'D'};

namespace {

// Compares major, then minor, then patch: 5.0.9 is older than 5.1.0, while 5.1.0 is not.
bool olderThan(const uint8_t (&version)[3], const uint8_t (&oldest)[3]) {
    for (int i = 0; i < 3; ++i)
        if (version[i] != oldest[i]) return version[i] < oldest[i];
    return false;
}

// Zones of whole dots that one zones command can carry with at least the entry's index.
bool zonesFit(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width % ZEDMD_ZONES_ACROSS || height % ZEDMD_ZONES_DOWN) return false;
    // On a 128 x 32 panel a zone is 8 x 4 dots, or 64 bytes, so one entry with its index takes 65
    // of the 1040 bytes.
    const int64_t zonebytes = int64_t(width / ZEDMD_ZONES_ACROSS) * (height / ZEDMD_ZONES_DOWN) * 2;
    return zonebytes + 1 <= int64_t(ZEDMD_ZONES_LIMIT);
}

size_t writeHeader(uint8_t* out, uint8_t command, size_t size, bool compressed) {
    std::memcpy(out, ZEDMD_COMMAND_MARK, ZEDMD_MARK);
    out[5] = command;
    out[6] = uint8_t(size >> 8);
    out[7] = uint8_t(size & 0xff);
    out[8] = compressed ? 1 : 0;
    return ZEDMD_COMMAND_HEADER;
}

// Appends the raw group as one zones command at out + at, compressed when that is smaller.
size_t appendGroup(ZedmdEncoder& e, size_t at, size_t groupsize) {
    uint8_t* data = e.out + at + ZEDMD_COMMAND_HEADER;
    auto* z = static_cast<z_stream*>(e.deflater);
    deflateReset(z);
    z->next_in = e.group;
    z->avail_in = uInt(groupsize);
    z->next_out = data;
    // With room for one byte fewer than the raw data, deflate reaches Z_STREAM_END only when its
    // stream is smaller. A group of one black entry gets no room at all and goes raw.
    z->avail_out = uInt(groupsize - 1);  // only a smaller stream is worth its flag
    const bool compressed = deflate(z, Z_FINISH) == Z_STREAM_END;
    const size_t size = compressed ? size_t(z->total_out) : groupsize;
    // Raw data overwrites whatever an unfinished deflate left there. The header is written last
    // because only now is the size known.
    if (!compressed) std::memcpy(data, e.group, groupsize);
    writeHeader(e.out + at, ZEDMD_ZONES_RGB565, size, compressed);
    return at + ZEDMD_COMMAND_HEADER + size;
}

}  // namespace

ZedmdReply parseZedmdReply(const uint8_t* b, size_t size, ZedmdInfo& info) {
    // Only the first four bytes, "ZeDM", are compared, and byte 57 must be 'R'.
    if (size < ZEDMD_REPLY_NEEDED || std::memcmp(b, ZEDMD_COMMAND_MARK, 4) != 0 || b[57] != 'R') {
        return ZedmdReply::NotZedmd;
    }
    info.width = b[4] | (b[5] << 8);
    info.height = b[6] | (b[7] << 8);
    std::memcpy(info.version, b + 8, 3);
    info.packetsize = b[11] | (b[12] << 8);
    info.brightness = b[13];
    // The version is checked before the sizes, so old firmware is reported as TooOld whatever
    // panel it names.
    if (olderThan(info.version, ZEDMD_OLDEST)) return ZedmdReply::TooOld;
    if (!zonesFit(info.width, info.height) || info.packetsize < ZEDMD_MIN_PACKET ||
        info.packetsize > ZEDMD_MAX_PACKET || info.packetsize % ZEDMD_MIN_PACKET) {
        return ZedmdReply::BadPanel;
    }
    return ZedmdReply::Ok;
}

size_t zedmdCommand(uint8_t command, const uint8_t* data, uint16_t size, uint8_t* out) {
    std::memcpy(out, ZEDMD_FRAME_MARK, ZEDMD_MARK);
    writeHeader(out + ZEDMD_MARK, command, size, false);
    if (size) std::memcpy(out + ZEDMD_MARK + ZEDMD_COMMAND_HEADER, data, size);
    return ZEDMD_MARK + ZEDMD_COMMAND_HEADER + size;
}

ZedmdAck findZedmdAck(const uint8_t* bytes, size_t size, size_t* used) {
    for (size_t i = 0; i < size; ++i) {
        const size_t left = size - i;
        const size_t compare = left < ZEDMD_MARK ? left : ZEDMD_MARK;
        // Near the end only the bytes left are compared, so a tail such as "ZeD" is kept as a
        // possible start.
        if (std::memcmp(bytes + i, ZEDMD_COMMAND_MARK, compare) != 0) continue;
        if (left < ZEDMD_ACK) {  // the start of an answer: keep it
            *used = i;
            return ZedmdAck::Waiting;
        }
        *used = i + ZEDMD_ACK;
        return bytes[i + ZEDMD_MARK] == 'A' ? ZedmdAck::Taken : ZedmdAck::Refused;
    }
    *used = size;
    return ZedmdAck::Waiting;
}

bool createZedmdEncoder(ZedmdEncoder& e, int32_t width, int32_t height) {
    // Cleared first so that a failure releases only what was allocated.
    e = ZedmdEncoder{};
    if (!zonesFit(width, height)) return false;
    e.width = width;
    e.height = height;
    e.zonewidth = width / ZEDMD_ZONES_ACROSS;
    e.zoneheight = height / ZEDMD_ZONES_DOWN;
    const size_t dots = size_t(width) * size_t(height);
    const size_t zonebytes = size_t(e.zonewidth) * size_t(e.zoneheight) * 2;
    // Worst case: every zone its own command.
    e.capacity = ZEDMD_MARK + ZEDMD_ZONE_COUNT * (ZEDMD_COMMAND_HEADER + 1 + zonebytes) + ZEDMD_COMMAND_HEADER;
    e.frame = static_cast<uint16_t*>(std::malloc(dots * 2));
    e.shown = static_cast<uint16_t*>(std::malloc(dots * 2));
    e.group = static_cast<uint8_t*>(std::malloc(ZEDMD_ZONES_LIMIT));
    e.out = static_cast<uint8_t*>(std::malloc(e.capacity));
    // Zeroed so that releaseZedmdEncoder can tell from state whether deflateInit set the stream
    // up.
    auto* z = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
    e.deflater = z;
    if (!e.frame || !e.shown || !e.group || !e.out || !z || deflateInit(z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        releaseZedmdEncoder(e);
        return false;
    }
    return true;
}

void releaseZedmdEncoder(ZedmdEncoder& e) {
    if (auto* z = static_cast<z_stream*>(e.deflater)) {
        if (z->state) deflateEnd(z);
        std::free(z);
    }
    std::free(e.frame);
    std::free(e.shown);
    std::free(e.group);
    std::free(e.out);
    e = ZedmdEncoder{};
}

size_t encodeZedmdFrame(ZedmdEncoder& e, const uint8_t* rgb, bool everyzone) {
    const size_t dots = size_t(e.width) * size_t(e.height);
    for (size_t i = 0; i < dots; ++i) e.frame[i] = rgb565(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    // The first frame after creation sends every zone, as nothing on the panel is known yet.
    everyzone = everyzone || !e.known;

    const size_t zonebytes = size_t(e.zonewidth) * size_t(e.zoneheight) * 2;
    const size_t rowbytes = size_t(e.zonewidth) * 2;
    std::memcpy(e.out, ZEDMD_FRAME_MARK, ZEDMD_MARK);
    size_t at = ZEDMD_MARK;
    size_t groupsize = 0;
    for (int32_t zone = 0; zone < ZEDMD_ZONE_COUNT; ++zone) {
        const size_t x0 = size_t(zone % ZEDMD_ZONES_ACROSS) * size_t(e.zonewidth);
        const size_t y0 = size_t(zone / ZEDMD_ZONES_ACROSS) * size_t(e.zoneheight);
        bool changed = everyzone;
        bool black = true;
        for (int32_t row = 0; row < e.zoneheight; ++row) {
            const size_t first = (y0 + size_t(row)) * size_t(e.width) + x0;
            changed = changed || std::memcmp(e.frame + first, e.shown + first, rowbytes) != 0;
            // The black test stops at the first lit dot. A dot is black only when its RGB565 value
            // is 0: red and blue below 8, green below 4.
            for (int32_t x = 0; x < e.zonewidth && black; ++x) black = e.frame[first + size_t(x)] == 0;
        }
        if (!changed) continue;

        const size_t entry = black ? 1 : 1 + zonebytes;
        // A group that cannot take the next entry is emitted first. Since an entry is at most 1040
        // bytes, an emitted group is never empty.
        if (groupsize + entry > ZEDMD_ZONES_LIMIT) {
            at = appendGroup(e, at, groupsize);
            groupsize = 0;
        }
        e.group[groupsize++] = uint8_t(black ? zone + 128 : zone);
        for (int32_t row = 0; row < e.zoneheight; ++row) {
            const size_t first = (y0 + size_t(row)) * size_t(e.width) + x0;
            // shown takes each zone as soon as it is packed, so it matches the panel only once the
            // transaction is taken; everyzone covers a refusal.
            std::memcpy(e.shown + first, e.frame + first, rowbytes);
            if (black) continue;
            for (int32_t x = 0; x < e.zonewidth; ++x) {
                const uint16_t dot = e.frame[first + size_t(x)];
                e.group[groupsize++] = uint8_t(dot & 0xff);
                // Each dot goes low byte first, as the protocol's words are little-endian.
                e.group[groupsize++] = uint8_t(dot >> 8);
            }
        }
    }
    e.known = true;
    // When nothing changed no transaction is due; the marker already in out is not counted.
    if (groupsize == 0 && at == ZEDMD_MARK) return 0;
    if (groupsize) at = appendGroup(e, at, groupsize);
    return at + writeHeader(e.out + at, ZEDMD_RENDER, 0, false);
}

}  // namespace lg
